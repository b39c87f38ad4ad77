#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class Tavrin;

// What every fuzz harness shares: a Qt application, quiet logging (FUZZ_VERBOSE=1 keeps the log),
// a scratch folder as working directory, the input written to a file there (the readers open
// paths), and for the readers that upload their data an OpenGL context with a core object.
namespace FuzzSupport {

enum class Needs { Nothing, OpenGL };

// From LLVMFuzzerInitialize; exits with a message when an OpenGL context cannot be had.
void start(Needs needs);
Tavrin* core();
// Writes the input to a file of that name (relative to the scratch folder) and answers the name.
QString writeInput(const uint8_t* data, size_t size, const QString& name);
QByteArray bytes(const uint8_t* data, size_t size);
// Splits off the first byte, which harnesses of several file kinds use to choose one.
uint8_t takeSelector(const uint8_t*& data, size_t& size);

} // namespace FuzzSupport
