// The table builders (table_builder.h): checking the field definitions and writing the header, the
// descriptors and the empty memo file. The layout is stated in table_format.h.
#include "dbf/table/table_builder.h"

#include "dbf/base/byte_order.h"
#include "dbf/base/engine_errors.h"
#include "dbf/base/text_helpers.h"
#include "dbf/table/memo_file.h"
#include "dbf/table/memo_format.h"
#include "platform/codepage.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <vector>

using namespace table_format;

namespace {

constexpr std::int32_t maxLength16 = 65535;

// The name trimmed, with ".DBF" when it has no extension; the file name itself in upper case.
std::string buildFileName(const std::string& name) {
    std::string trimmed = name;
    trimmed.erase(0, std::min(trimmed.size(), trimmed.find_first_not_of(' ')));
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    std::string path = AddDefaultExt(trimmed, ".DBF");
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + platform::cp1251UpperText(path.substr(start));
}

}  // namespace

DZO_DBFBuild::DZO_DBFBuild(const std::string& fileName)
    : BuildFileName(buildFileName(fileName)), BuildBaseName(FileBaseName(BuildFileName).substr(0, 8)) {}

DZO_DBFBuild::~DZO_DBFBuild() noexcept(false) { CreateIfNotCreated(); }

void DZO_DBFBuild::CreateIfNotCreated() {
    // Raising while another exception unwinds would end the program.
    if (!TableFile && std::uncaught_exceptions() == 0) CreateTable();
}

void DZO_DBFBuild::AddField(const std::string& name, char type, std::int32_t length, std::int32_t decimals) {
    if (name.empty()) return;
    FieldDescriptor field;
    const std::string upper = platform::cp1251UpperText(name.substr(0, 10));
    std::copy(upper.begin(), upper.end(), field.bytes.begin() + dName);
    const char letter = (type >= 'a' && type <= 'z') ? static_cast<char>(type - 'a' + 'A') : type;
    field.bytes[dType] = static_cast<std::uint8_t>(letter);
    switch (letter) {
        case 'D':
            length = 8;
            decimals = 0;
            break;
        case 'L':
            length = 1;
            decimals = 0;
            break;
        case 'B':
        case 'G':
        case 'M':
            length = 10;
            decimals = 0;
            break;
        case 'C':
            if (length >= 0) {
                decimals = length / 256;
                length %= 256;
            }
            break;
        default: break;
    }
    const std::int64_t recordLength =
        BuildRecordLength + static_cast<std::int64_t>(length) + (letter == 'C' ? 256LL * decimals : 0);
    const std::int64_t headerLength = static_cast<std::int64_t>(descriptorSize) * (Count() + 1) + headerSize + 1;
    if (length < 0 || length > 255 || decimals < 0 || decimals > 255 || recordLength > maxLength16 ||
        headerLength > maxLength16) {
        (void)reportEngineError(engine_error::headerInvalid, subcode::create, BuildFileName + "->" + name);
        return;
    }
    if (letter == 'B' || letter == 'G' || letter == 'M') MemoFieldAdded = true;
    field.bytes[dLength] = static_cast<std::uint8_t>(length);
    field.bytes[dDecimals] = static_cast<std::uint8_t>(decimals);
    BuildRecordLength = static_cast<std::int32_t>(recordLength);
    Add(new FieldDescriptor(field));
}

void DZO_DBFBuild::CreateTable() {
    TableFile = std::make_unique<DZO_DiskFile>(BuildFileName, true, false);
    TableFile->CreateNew();
    WriteTableHeader();
    if (MemoFieldAdded) CreateMemoFile();
}

void DZO_DBFBuild::WriteTableHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    BuildHeader.fill(0);
    BuildHeader[hVersion] = MemoFieldAdded ? MemoVersion : PlainVersion;
    BuildHeader[hDate] = static_cast<std::uint8_t>((local.tm_year + 1900) % 100);
    BuildHeader[hDate + 1] = static_cast<std::uint8_t>(local.tm_mon + 1);
    BuildHeader[hDate + 2] = static_cast<std::uint8_t>(local.tm_mday);
    const std::int32_t fields = Count();
    byte_order::putLe16(&BuildHeader[hHeaderLength],
                        static_cast<std::uint16_t>(descriptorSize * fields + headerSize + 1));
    byte_order::putLe16(&BuildHeader[hRecordLength], static_cast<std::uint16_t>(BuildRecordLength));

    std::vector<std::uint8_t> image(static_cast<std::size_t>(headerSize + descriptorSize * fields + 2), 0);
    std::copy(BuildHeader.begin(), BuildHeader.end(), image.begin());
    std::int32_t at = headerSize;
    for (const FieldDescriptor* field : *this) {
        std::copy(field->bytes.begin(), field->bytes.end(), image.begin() + at);
        at += descriptorSize;
    }
    image[static_cast<std::size_t>(at)] = descriptorTerminator;
    image[static_cast<std::size_t>(at) + 1] = endOfFile;
    TableFile->WriteAt(0, image.data(), static_cast<std::int32_t>(image.size()));
}

void DZO_DBFBuild::WriteMemoImage(const std::uint8_t* image, std::int32_t size) {
    MemoFile = std::make_unique<DZO_DiskFile>(memoFileName(BuildFileName, MemoVersion), true, false);
    MemoFile->CreateNew();
    MemoFile->WriteAt(0, image, size);
    MemoFile.reset();
}

void DZO_DBFBuild::CreateMemoFile() {
    std::vector<std::uint8_t> image(memo_format::db3BlockSize + 1, 0);
    byte_order::putLe32(image.data(), 1);
    std::copy(BuildBaseName.begin(), BuildBaseName.end(), image.begin() + memo_format::baseNameOffset);
    image[memo_format::db3BlockSize] = memo_format::db3EndMark;
    WriteMemoImage(image.data(), static_cast<std::int32_t>(image.size()));
}

DZO_DB4Build::DZO_DB4Build(const std::string& fileName) : DZO_DBFBuild(fileName) { MemoVersion = versionDb4Memo; }

DZO_DB4Build::~DZO_DB4Build() noexcept(false) { CreateIfNotCreated(); }

void DZO_DB4Build::CreateMemoFile() {
    std::uint8_t image[24] = {};
    byte_order::putLe32(image, 1);
    std::copy(BuildBaseName.begin(), BuildBaseName.end(), image + memo_format::baseNameOffset);
    image[18] = 2;
    image[19] = 1;
    byte_order::putLe16(image + memo_format::db4BlockSizeOffset, memo_format::db3BlockSize);
    WriteMemoImage(image, sizeof image);
}

DZO_DBFoxBuild::DZO_DBFoxBuild(const std::string& fileName) : DZO_DBFBuild(fileName) { MemoVersion = versionFoxMemo; }

DZO_DBFoxBuild::~DZO_DBFoxBuild() noexcept(false) { CreateIfNotCreated(); }

void DZO_DBFoxBuild::CreateMemoFile() {
    std::vector<std::uint8_t> image(512, 0);
    byte_order::putBe32(image.data(), 8);
    byte_order::putBe16(image.data() + memo_format::foxBlockSizeOffset, 64);
    WriteMemoImage(image.data(), static_cast<std::int32_t>(image.size()));
}
