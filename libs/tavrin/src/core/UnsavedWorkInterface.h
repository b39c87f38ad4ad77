#pragma once

// What a scene that keeps work the user may want to save answers before the host lets the scene
// go (Exit, closing the window, a plug-in reload). It is optional and separate from SceneInterface,
// whose table every plug-in is built against: the host finds it with dynamic_cast on the scene,
// and a scene without it is closed and replaced without a question.
class UnsavedWorkInterface
{
public:
    virtual ~UnsavedWorkInterface() = default;

    // Whether the scene holds changes that are not in the file it was last saved to.
    virtual bool hasUnsavedChanges() = 0;
    // Saves them, asking where when it must; returns whether they were written.
    virtual bool saveChanges() = 0;
    // How many placed instances go when the scene goes without saving, for the log.
    virtual int placedInstanceCount() = 0;
};
