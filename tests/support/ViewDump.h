#pragma once

#include <QByteArray>

class MViewPlugin;

// What the view's dumpData writes, read back from a real binary file as an export writes one.
QByteArray dumpOf(MViewPlugin& view);
