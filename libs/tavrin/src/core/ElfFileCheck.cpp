/*
 * Reads a file's ELF header and its program header table and returns the first problem found, or
 * an empty string. problemWithHeader checks the identity bytes, the 64-bit little-endian layout,
 * the shared-object type, the machine and the program header entry size. problemWith then checks
 * that the header table and each loadable segment lie wholly inside the file's size.
 */
#include "core/ElfFileCheck.h"

#include <QFile>

#include <cstring>
#include <elf.h>

namespace {

// The machine this process was built for, as an ELF header names it.
constexpr Elf64_Half hostMachine()
{
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__aarch64__)
    return EM_AARCH64;
#else
    return EM_NONE;
#endif
}

bool readAt(QFile& file, qint64 offset, void* target, qint64 size)
{
    // A short read counts as failure, so asking for bytes past the end of the file returns false
    // rather than partial data.
    return file.seek(offset) && file.read(static_cast<char*>(target), size) == size;
}

QString problemWithHeader(const Elf64_Ehdr& header)
{
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return QStringLiteral("not a 64-bit little-endian ELF file");
    if (header.e_type != ET_DYN)
        return QStringLiteral("not a shared object");
    // hostMachine gives EM_NONE on any host other than x86-64 or AArch64, and then the machine
    // check is skipped.
    if (hostMachine() != EM_NONE && header.e_machine != hostMachine())
        return QStringLiteral("built for another machine (%1)").arg(header.e_machine);
    // Each entry is later read whole into an Elf64_Phdr, so any other entry size is refused.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
        return QStringLiteral("no usable program header table");
    return QString();
}

} // namespace

QString ElfFileCheck::problemWith(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: %1").arg(file.errorString());
    const quint64 fileSize = quint64(file.size());

    Elf64_Ehdr header;
    if (!readAt(file, 0, &header, sizeof(header)))
        return QStringLiteral("shorter than an ELF header (%1 bytes)").arg(fileSize);
    const QString headerProblem = problemWithHeader(header);
    if (!headerProblem.isEmpty())
        return headerProblem;

    // e_phnum is a 16-bit count, so this product cannot overflow 64 bits.
    const quint64 tableSize = quint64(header.e_phnum) * sizeof(Elf64_Phdr);
    // Tested by subtraction so nothing wraps: e_phoff is checked first, so fileSize - e_phoff
    // cannot underflow. With fileSize 1000, e_phoff 900 and two entries (112 bytes), 112 > 100
    // reports the table cut short.
    if (header.e_phoff > fileSize || tableSize > fileSize - header.e_phoff)
        return QStringLiteral("cut short: its program header table ends past the end of the file");

    for (int index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr segment;
        if (!readAt(file, qint64(header.e_phoff + quint64(index) * sizeof(Elf64_Phdr)), &segment, sizeof(segment)))
            return QStringLiteral("program header %1 cannot be read").arg(index);
        // Only PT_LOAD segments are mapped from the file, so others are not bounds-checked.
        if (segment.p_type != PT_LOAD)
            continue;
        // Same wrap-free form. With p_offset 4096, p_filesz 8192 and fileSize 10000, 8192 > 5904,
        // and the message reports byte 12288.
        if (segment.p_offset > fileSize || segment.p_filesz > fileSize - segment.p_offset)
            return QStringLiteral("cut short: loadable segment %1 ends at byte %2, the file has %3")
                .arg(index)
                .arg(segment.p_offset + segment.p_filesz)
                .arg(fileSize);
    }
    return QString();
}
