/*
 * Declares a QSplashScreen subclass that holds three text lines, each with its own text, colour,
 * font, rectangle and alignment, drawn by drawContents. Text and colour are set together, font
 * separately, and rectangle with alignment.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSplashScreen>
#include <QString>

// The start-up picture with three separately styled texts: title, current message, subtitle.
class SplashScreen : public QSplashScreen
{
public:
    explicit SplashScreen(const QPixmap& picture);

    void setTitle(const QString& text, const QColor& colour);
    void setSubtitle(const QString& text, const QColor& colour);
    void setMessage(const QString& text, const QColor& colour);
    void setTitleFont(const QFont& font);
    void setMessageFont(const QFont& font);
    void setSubtitleFont(const QFont& font);
    void setTitleRect(const QRect& rect, int alignment);
    void setMessageRect(const QRect& rect, int alignment);
    void setSubtitleRect(const QRect& rect, int alignment);

    QString getTitle() const;
    QString getSubtitle() const;
    QString getMessage() const;

protected:
    void drawContents(QPainter* painter) override;

private:
    QString messageText;
    QString titleText;
    QString subtitleText;
    // Alignments are Qt alignment flags kept as int for QPainter::drawText; they stay 0 until the
    // matching set...Rect call.
    int messageAlignment = 0;
    int titleAlignment = 0;
    int subtitleAlignment = 0;
    QColor messageColour;
    QColor titleColour;
    QColor subtitleColour;
    QRect messageRect;
    QRect titleRect;
    QRect subtitleRect;
    QFont messageFont;
    QFont titleFont;
    QFont subtitleFont;
};
