#pragma once

#include <QString>

// What a scene's unsaved work is, in the words of the scene, for the question the host asks before
// the scene goes: the host names the work and what Save will do with it rather than speaking of
// "changes" in general. Optional and separate from SceneInterface and UnsavedWorkInterface, whose
// tables plug-ins are built against: the host finds it with dynamic_cast on the scene, and asks a
// scene without it in general words.
class UnsavedWorkDescriptionInterface
{
public:
    virtual ~UnsavedWorkDescriptionInterface() = default;

    // The unsaved work, as words that complete "The scene has changes that were not saved: "
    // (for example "the instances (Save Model)"); empty when the general question fits.
    virtual QString unsavedWorkDescription() = 0;
};
