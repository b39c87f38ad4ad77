#pragma once

#include "plugins/misc/ScreenSpaceEffects.h"
#include "support/CoreGLTest.h"
#include "support/PixelReadback.h"

#include <QOpenGLFramebufferObject>
#include <QVector4D>
#include <memory>
#include <vector>

// Fixture of the screen-space pass tests: the programs registered as the scene registers them,
// tiny float input textures and float targets.
class EffectsGLFixture : public CoreGLTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A w x h RGBA32F texture, rows from the bottom up, clamped at the edges, nearest filtering.
    unsigned int floatTexture(int width, int height, const std::vector<QVector4D>& texels);
    unsigned int uniformTexture(int width, int height, const QVector4D& texel);
    // A frame buffer of the core's internal size whose colour attachments are RGBA32F.
    QOpenGLFramebufferObject* floatTarget(const QString& name, int extraAttachments = 0);
    QVector<QVector4D> read(QOpenGLFramebufferObject* target, int attachment = 0);
    // Writes one row of texels into a colour attachment of a registered frame buffer.
    void fillRow(const char* fbo, int attachment, const std::vector<QVector4D>& texels);
    unsigned int storageBuffer(const std::vector<QVector4D>& values);

    std::unique_ptr<ScreenSpaceEffects> effects;
    std::vector<unsigned int> textures;
    std::vector<unsigned int> buffers;
};

bool nearColor(const QVector4D& actual, const QVector4D& expected, float tolerance = 1.5f / 255.0f);
