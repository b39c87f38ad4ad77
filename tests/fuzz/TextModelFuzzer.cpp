// Text models.
#include "FuzzSupport.h"

#include "rules/TextModelReader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray text = FuzzSupport::bytes(data, size);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    TextModelReader::read(buffer, QStringLiteral("model.txt"));
    return 0;
}
