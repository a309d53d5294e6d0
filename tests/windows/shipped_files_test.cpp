// SPDX-License-Identifier: MIT
// The files that ship, beside this program as they ship: kvbreg32.dll, kvbreg.exe and
// kvbenrol.exe.
//   Their PDBs, as WinDbg's symbol engine (dbghelp) loads them from beside the file: PDB
//   symbols that match the image (GUID and age), every export found by name at its
//   address from the PDB rather than the export table, and source lines for exports, an
//   internal function and each program's entry.
//   Their Authenticode signature, as Windows judges it (WinVerifyTrust): trusted. An
//   unsigned build (no certificate table, which is what the suite builds) is skipped with
//   that reason, as is Wine, which verifies no Authenticode signature.
#include "support/files.h"
#include "support/links.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <dbghelp.h>
#include <softpub.h>
#include <wintrust.h>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace kt;

namespace {

struct PeExport {
    std::string name;
    DWORD rva = 0;
};

// What the symbol engine is checked against, read from the file itself.
struct PeFacts {
    bool read = false;
    ULONGLONG imageBase = 0;
    DWORD imageSize = 0;
    DWORD certificateTableSize = 0;
    GUID pdbGuid = {};
    DWORD pdbAge = 0;
    std::string pdbName;   // as the CodeView debug entry names it
    std::vector<PeExport> exports;
};

template <typename T>
bool At(const Bytes& file, size_t offset, T& out)
{
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// The file offset of an RVA, through the section table; 0 when no section holds it.
size_t OffsetOf(const Bytes& file, size_t sections, WORD count, DWORD rva)
{
    for (WORD i = 0; i < count; ++i) {
        IMAGE_SECTION_HEADER s = {};
        if (!At(file, sections + i * sizeof s, s))
            return 0;
        if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
            return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
}

std::string StringAt(const Bytes& file, size_t offset)
{
    std::string text;
    while (offset && offset < file.size() && file[offset])
        text += static_cast<char>(file[offset++]);
    return text;
}

PeFacts ReadPe(const std::string& path)
{
    PeFacts facts;
    Bytes file = ReadFileBytes(path);
    IMAGE_DOS_HEADER dos = {};
    DWORD signature = 0;
    IMAGE_FILE_HEADER header = {};
    WORD magic = 0;
    if (!At(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || !At(file, dos.e_lfanew, signature) ||
        signature != IMAGE_NT_SIGNATURE || !At(file, dos.e_lfanew + 4, header))
        return facts;
    const size_t optional = dos.e_lfanew + 4 + sizeof header;
    const size_t sections = optional + header.SizeOfOptionalHeader;
    if (!At(file, optional, magic))
        return facts;
    IMAGE_DATA_DIRECTORY exportDir = {}, securityDir = {}, debugDir = {};
    // The two optional headers differ only in their widths: one reading serves both.
    auto readOptional = [&](auto o) {
        if (!At(file, optional, o))
            return false;
        facts.imageBase = o.ImageBase;
        facts.imageSize = o.SizeOfImage;
        exportDir = o.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        securityDir = o.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
        debugDir = o.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
        return true;
    };
    if (!(magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? readOptional(IMAGE_OPTIONAL_HEADER64{})
                                                 : readOptional(IMAGE_OPTIONAL_HEADER32{})))
        return facts;
    facts.certificateTableSize = securityDir.Size;
    const WORD count = header.NumberOfSections;
    for (DWORD at = 0; debugDir.Size && at + sizeof(IMAGE_DEBUG_DIRECTORY) <= debugDir.Size;
         at += sizeof(IMAGE_DEBUG_DIRECTORY)) {
        IMAGE_DEBUG_DIRECTORY entry = {};
        if (!At(file, OffsetOf(file, sections, count, debugDir.VirtualAddress) + at, entry))
            break;
        DWORD rsds = 0;
        if (entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW || !At(file, entry.PointerToRawData, rsds) ||
            rsds != 0x53445352)   // "RSDS": a PDB 7.0 reference
            continue;
        At(file, entry.PointerToRawData + 4, facts.pdbGuid);
        At(file, entry.PointerToRawData + 20, facts.pdbAge);
        facts.pdbName = StringAt(file, entry.PointerToRawData + 24);
    }
    IMAGE_EXPORT_DIRECTORY exports = {};
    if (exportDir.Size && At(file, OffsetOf(file, sections, count, exportDir.VirtualAddress), exports)) {
        const size_t names = OffsetOf(file, sections, count, exports.AddressOfNames);
        const size_t ordinals = OffsetOf(file, sections, count, exports.AddressOfNameOrdinals);
        const size_t functions = OffsetOf(file, sections, count, exports.AddressOfFunctions);
        for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
            DWORD nameRva = 0, rva = 0;
            WORD index = 0;
            if (!At(file, names + 4 * i, nameRva) || !At(file, ordinals + 2 * i, index) ||
                !At(file, functions + 4 * index, rva))
                return facts;
            facts.exports.push_back({StringAt(file, OffsetOf(file, sections, count, nameRva)), rva});
        }
    }
    facts.read = true;
    return facts;
}

// Whether `path` ends with `end`, in either slash and either case (the paths are ASCII).
bool EndsWithPath(std::string path, std::string end)
{
    for (std::string* s : {&path, &end})
        for (char& c : *s)
            c = c == '/' ? '\\' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
}

// One symbol session of this process, with the folder of the shipped files as its path.
class Symbols {
public:
    Symbols()
    {
        SymSetOptions(SYMOPT_LOAD_LINES | SYMOPT_EXACT_SYMBOLS | SYMOPT_UNDNAME | SYMOPT_FAIL_CRITICAL_ERRORS |
                      SYMOPT_NO_PROMPTS);
        ok_ = SymInitialize(process_, ExeDir().c_str(), FALSE) != FALSE;
    }
    ~Symbols()
    {
        if (ok_)
            SymCleanup(process_);
    }
    bool ok() const { return ok_; }
    HANDLE process() const { return process_; }

private:
    HANDLE process_ = GetCurrentProcess();
    bool ok_ = false;
};

struct Found {
    bool ok = false;
    ULONG64 address = 0;
    ULONG flags = 0;
};

Found FindSymbol(HANDLE process, const std::string& name)
{
    std::vector<ULONG64> buffer((sizeof(SYMBOL_INFO) + MAX_SYM_NAME + 7) / 8);
    auto* info = reinterpret_cast<SYMBOL_INFO*>(buffer.data());
    info->SizeOfStruct = sizeof(SYMBOL_INFO);
    info->MaxNameLen = MAX_SYM_NAME;
    Found found;
    found.ok = SymFromName(process, name.c_str(), info) != FALSE;
    found.address = info->Address;
    found.flags = info->Flags;
    return found;
}

struct Line {
    bool ok = false;
    std::string file;
    DWORD number = 0;
};

Line LineOf(HANDLE process, ULONG64 address)
{
    IMAGEHLP_LINE64 line = {};
    line.SizeOfStruct = sizeof line;
    DWORD displacement = 0;
    Line result;
    result.ok = SymGetLineFromAddr64(process, address, &displacement, &line) != FALSE;
    if (result.ok) {
        result.file = line.FileName ? line.FileName : "";
        result.number = line.LineNumber;
    }
    return result;
}

struct ShippedFile {
    const char* file;
    // Functions (other than exports) with the source they must be found in.
    std::vector<std::pair<const char*, const char*>> functions;
};

const ShippedFile kShipped[] = {
    {"kvbreg32.dll",
     {{"InstallLaunchApp", "src\\api\\registration.cpp"},
      {"RegisterLaunchApp", "src\\api\\registration.cpp"},
      {"GetButtonPressW", ""},
      {"kvb::DecodeHeader", "src\\regdb\\header.cpp"},
      {"kvb::OpenRegDBToWrite", "src\\regdb\\regfile.cpp"}}},
    {"kvbreg.exe", {{"main", "tools\\kvbreg\\main.cpp"}}},
    {"kvbenrol.exe", {{"WinMain", "tools\\kvbenrol\\main.cpp"}}},
};

void PrintTo(const ShippedFile& shipped, std::ostream* out)
{
    *out << shipped.file;
}

class Shipped : public ::testing::TestWithParam<ShippedFile> {};

std::string NameOf(const ::testing::TestParamInfo<ShippedFile>& info)
{
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

} // namespace

// dbghelp loads the PDB beside the file as PDB symbols of that very image and answers by
// name and by address from it, with source lines.
TEST_P(Shipped, ItsPdbLoadsAsTheImagesSymbolsWithLines)
{
    const ShippedFile& shipped = GetParam();
    const std::string path = ExeDir() + "\\" + shipped.file;
    const std::string module = std::string(shipped.file).substr(0, std::string(shipped.file).find('.'));
    PeFacts pe = ReadPe(path);
    ASSERT_TRUE(pe.read) << path;
    ASSERT_EQ(pe.pdbName, module + ".pdb") << "the debug entry names its PDB by file name alone";
    ASSERT_TRUE(FileExists(ExeDir() + "\\" + module + ".pdb")) << "the PDB beside it";
    Symbols symbols;
    ASSERT_TRUE(symbols.ok()) << GetLastError();
    const DWORD64 base = SymLoadModuleEx(symbols.process(), nullptr, path.c_str(), nullptr, pe.imageBase,
                                         pe.imageSize, nullptr, 0);
    ASSERT_EQ(base, pe.imageBase) << "SymLoadModuleEx: " << GetLastError();
    IMAGEHLP_MODULE64 info = {};
    info.SizeOfStruct = sizeof info;
    ASSERT_TRUE(SymGetModuleInfo64(symbols.process(), base, &info)) << GetLastError();
    EXPECT_EQ(info.SymType, SymPdb) << "PDB symbols, not the export table's";
    EXPECT_FALSE(info.PdbUnmatched);
    EXPECT_TRUE(IsEqualGUID(info.PdbSig70, pe.pdbGuid)) << "the PDB's GUID is the debug entry's";
    EXPECT_EQ(info.PdbAge, pe.pdbAge);
    EXPECT_TRUE(info.LineNumbers);
    // The PDB beside the file, by its full path (Wine's dbghelp gives the file name alone).
    const std::string pdbName = module + ".pdb";
    EXPECT_TRUE(EndsWithPath(info.LoadedPdbName, ExeDir() + "\\" + pdbName) ||
                (*info.LoadedPdbName && EndsWithPath(pdbName, info.LoadedPdbName)))
        << info.LoadedPdbName;

    for (const PeExport& e : pe.exports) {
        SCOPED_TRACE(e.name);
        Found found = FindSymbol(symbols.process(), module + "!" + e.name);
        ASSERT_TRUE(found.ok) << GetLastError();
        EXPECT_EQ(found.address, base + e.rva) << "at the export's address";
        EXPECT_FALSE(found.flags & SYMFLAG_EXPORT) << "a symbol of the PDB, not the export table's";
    }
    for (const auto& function : shipped.functions) {
        SCOPED_TRACE(function.first);
        Found found = FindSymbol(symbols.process(), module + "!" + function.first);
        ASSERT_TRUE(found.ok) << GetLastError();
        EXPECT_GE(found.address, base);
        EXPECT_LT(found.address, base + pe.imageSize);
        Line line = LineOf(symbols.process(), found.address);
        ASSERT_TRUE(line.ok) << GetLastError();
        EXPECT_GT(line.number, 0u);
        EXPECT_TRUE(EndsWithPath(line.file, *function.second ? function.second : ".cpp")) << line.file;
    }
}

// Windows trusts the signature of a signed release (its root trusted on this machine).
TEST_P(Shipped, ItsSignatureIsTrusted)
{
    const std::string path = ExeDir() + "\\" + GetParam().file;
    PeFacts pe = ReadPe(path);
    ASSERT_TRUE(pe.read) << path;
    if (!pe.certificateTableSize)
        GTEST_SKIP() << "not signed: the file has no certificate table (an unsigned build)";
    if (UnderWine())
        GTEST_SKIP() << "Wine verifies no Authenticode signature";
    std::wstring wide(path.begin(), path.end());
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = wide.c_str();
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    EXPECT_EQ(result, 0) << "WinVerifyTrust: 0x" << std::hex << static_cast<unsigned long>(result)
                         << " (0x800B0109: the root is not trusted here; 0x80096010: the file was changed)";
}

INSTANTIATE_TEST_SUITE_P(Files, Shipped, ::testing::ValuesIn(kShipped), NameOf);
