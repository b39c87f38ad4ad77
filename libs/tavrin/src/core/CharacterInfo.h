#pragma once

// One rasterised glyph of the text renderer's cache: its two textures and its metrics.
struct CharacterInfo
{
    int character = 0;
    // Coverage of the glyph and of its stroked outline, single-channel textures.
    int texture = 0;
    int strokeTexture = 0;
    // Bitmap size in pixels.
    int width = 0;
    int height = 0;
    // Advances in 1/64 pixel (26.6 fixed point).
    int advanceX = 0;
    int advanceY = 0;
    // Bitmap offsets from the pen: left, and top above the baseline, in pixels.
    int bearingX = 0;
    int bearingY = 0;
};
