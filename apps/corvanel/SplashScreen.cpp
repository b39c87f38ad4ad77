/*
 * Keeps text, colour, font, rectangle and alignment for three lines of the start-up picture and
 * draws them itself in drawContents. The setters only store values. setMessage alone also passes
 * the text to QSplashScreen::showMessage, which repaints the splash so the new message shows at
 * once.
 */
#include "SplashScreen.h"

#include <QPainter>

SplashScreen::SplashScreen(const QPixmap& picture)
    : QSplashScreen(QPixmap())
{
    setPixmap(picture);
}

void SplashScreen::setTitle(const QString& text, const QColor& colour)
{
    titleText = text;
    titleColour = colour;
}

void SplashScreen::setSubtitle(const QString& text, const QColor& colour)
{
    subtitleText = text;
    subtitleColour = colour;
}

void SplashScreen::setMessage(const QString& text, const QColor& colour)
{
    messageText = text;
    messageColour = colour;
    // Uses the alignment that setMessageRect stored, so that rectangle should be set before the
    // first message; the repaint this triggers runs drawContents.
    showMessage(text, messageAlignment, colour);
}

void SplashScreen::setTitleFont(const QFont& font)
{
    titleFont = font;
}

void SplashScreen::setMessageFont(const QFont& font)
{
    messageFont = font;
}

void SplashScreen::setSubtitleFont(const QFont& font)
{
    subtitleFont = font;
}

void SplashScreen::setTitleRect(const QRect& rect, int alignment)
{
    titleRect = rect;
    titleAlignment = alignment;
}

void SplashScreen::setMessageRect(const QRect& rect, int alignment)
{
    messageRect = rect;
    messageAlignment = alignment;
}

void SplashScreen::setSubtitleRect(const QRect& rect, int alignment)
{
    subtitleRect = rect;
    subtitleAlignment = alignment;
}

QString SplashScreen::getTitle() const
{
    return titleText;
}

QString SplashScreen::getSubtitle() const
{
    return subtitleText;
}

QString SplashScreen::getMessage() const
{
    return messageText;
}

// QSplashScreen has painted the picture already; its own stored message is not drawn again.
void SplashScreen::drawContents(QPainter* painter)
{
    // Title, message and subtitle are drawn in that order, each with its own pen and font; where
    // rectangles overlap, a later text paints over an earlier one.
    painter->setPen(titleColour);
    painter->setFont(titleFont);
    painter->drawText(titleRect, titleAlignment, titleText);

    painter->setPen(messageColour);
    painter->setFont(messageFont);
    painter->drawText(messageRect, messageAlignment, messageText);

    painter->setPen(subtitleColour);
    painter->setFont(subtitleFont);
    painter->drawText(subtitleRect, subtitleAlignment, subtitleText);
}
