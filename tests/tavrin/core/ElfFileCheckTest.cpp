// The check a plug-in copy passes before the system loader maps it: hostile and cut-short files are
// refused with a reason, a complete shared object passes.

#include "core/ElfFileCheck.h"
#include "support/TemporaryFolder.h"

#include <QByteArray>
#include <cstring>
#include <elf.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

constexpr quint64 segmentOffset = 0x1000;
constexpr quint64 segmentSize = 0x800;

// A minimal shared object for this machine: the header, one program header table of two entries
// (a note and a loadable segment) and the segment's bytes.
struct ElfImage
{
    Elf64_Ehdr header{};
    Elf64_Phdr segments[2]{};
    quint64 fileSize = segmentOffset + segmentSize;

    ElfImage()
    {
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_DYN;
        header.e_machine = EM_X86_64;
        header.e_version = EV_CURRENT;
        header.e_phoff = sizeof(Elf64_Ehdr);
        header.e_ehsize = sizeof(Elf64_Ehdr);
        header.e_phentsize = sizeof(Elf64_Phdr);
        header.e_phnum = 2;
        segments[0].p_type = PT_NOTE;
        segments[1].p_type = PT_LOAD;
        segments[1].p_offset = segmentOffset;
        segments[1].p_filesz = segmentSize;
        segments[1].p_memsz = segmentSize;
    }

    QByteArray bytes() const
    {
        QByteArray image(int(fileSize), '\0');
        const int headerBytes = int(qMin<quint64>(sizeof(header), fileSize));
        std::memcpy(image.data(), &header, size_t(headerBytes));
        if (fileSize >= sizeof(header) + sizeof(segments))
            std::memcpy(image.data() + sizeof(header), segments, sizeof(segments));
        return image;
    }
};

struct Case
{
    const char* name;
    std::function<void(ElfImage&)> change;
    // Empty: the file passes.
    const char* problem;
};

void PrintTo(const Case& c, std::ostream* stream)
{
    *stream << c.name;
}

const Case cases[] = {
    {"complete", [](ElfImage&) {}, ""},
    {"empty_file", [](ElfImage& image) { image.fileSize = 0; }, "shorter than an ELF header (0 bytes)"},
    {"cut_inside_header", [](ElfImage& image) { image.fileSize = 20; }, "shorter than an ELF header (20 bytes)"},
    {"wrong_magic", [](ElfImage& image) { image.header.e_ident[1] = 'X'; }, "not an ELF file"},
    {"32_bit", [](ElfImage& image) { image.header.e_ident[EI_CLASS] = ELFCLASS32; },
     "not a 64-bit little-endian ELF file"},
    {"executable", [](ElfImage& image) { image.header.e_type = ET_EXEC; }, "not a shared object"},
    {"other_machine", [](ElfImage& image) { image.header.e_machine = EM_AARCH64; }, "built for another machine (183)"},
    {"no_program_headers", [](ElfImage& image) { image.header.e_phnum = 0; }, "no usable program header table"},
    {"table_past_end", [](ElfImage& image) { image.header.e_phoff = 0xFFFFFFFFFFFFFF00ull; },
     "cut short: its program header table ends past the end of the file"},
    {"huge_table", [](ElfImage& image) { image.header.e_phnum = 0xFFFF; },
     "cut short: its program header table ends past the end of the file"},
    // A linker still writing the file: the loadable segment ends past what is on disk.
    {"segment_cut_short", [](ElfImage& image) { image.fileSize = segmentOffset + segmentSize / 2; },
     "cut short: loadable segment 1 ends at byte 6144, the file has 5120"},
    // An offset and size whose sum wraps around must not pass as a small end.
    {"segment_size_wraps", [](ElfImage& image) { image.segments[1].p_filesz = ~quint64(0); },
     "cut short: loadable segment 1 ends at byte 4095, the file has 6144"},
};

class ElfFileCheckTest : public ::testing::TestWithParam<Case>
{
protected:
    const TemporaryFolder directory;
};

} // namespace

TEST_P(ElfFileCheckTest, RefusesWhatTheLoaderCouldNotMapSafely)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the images are built for x86-64";
#endif
    ElfImage image;
    GetParam().change(image);
    const QString fileName = directory.write(QStringLiteral("plugin.so"), image.bytes());

    EXPECT_EQ(QString(GetParam().problem), ElfFileCheck::problemWith(fileName));
}

TEST(ElfFileCheckFileTest, MissingFileCannotBeRead)
{
    EXPECT_TRUE(ElfFileCheck::problemWith("/no/such/dir/plugin.so").startsWith("cannot be read: "));
}

INSTANTIATE_TEST_SUITE_P(Images, ElfFileCheckTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
