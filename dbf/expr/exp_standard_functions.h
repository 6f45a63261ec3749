#pragma once
// The 35 standard functions of the expression language and StandardFunctions, the process-wide
// registry that holds one object of each and is searched before any table's functions. Each call
// works in place in the caller's result buffer.

#include "dbf/expr/exp_registry.h"

#include <cstdint>
#include <string_view>

class TdzUDFAllTrim : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "ALLTRIM"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFAsc : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "ASC"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFAt : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "AT"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFAtC : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "ATC"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFCeiling : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "CEILING"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFChr : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "CHR"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFCTOD : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "CTOD"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFDate : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "DATE"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFDescend : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "DESCEND"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFDOW : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "DOW"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFDTOC : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "DTOC"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFDTOS : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "DTOS"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFEmpty : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "EMPTY"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFFloor : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "FLOOR"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFIIF : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "IIF"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFInt : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "INT"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFLeft : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "LEFT"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFLen : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "LEN"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFLower : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "LOWER"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFLTrim : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "LTRIM"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFMod : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "MOD"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

// PADC, PADL and PADR: fetch text, width and fill character alike and differ in where the fill goes.
class TdzUDFPadMain : public TdzUserDefFunction {
public:
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;

protected:
    // Fill characters that go before a text of `length` characters padded to `width`.
    virtual std::size_t FillBefore(std::size_t length, std::size_t width) const = 0;
};

class TdzUDFPadC : public TdzUDFPadMain {
public:
    std::string_view FunctionName() const override { return "PADC"; }

protected:
    std::size_t FillBefore(std::size_t length, std::size_t width) const override { return (width - length) / 2; }
};

class TdzUDFPadL : public TdzUDFPadMain {
public:
    std::string_view FunctionName() const override { return "PADL"; }

protected:
    std::size_t FillBefore(std::size_t length, std::size_t width) const override { return width - length; }
};

class TdzUDFPadR : public TdzUDFPadMain {
public:
    std::string_view FunctionName() const override { return "PADR"; }

protected:
    std::size_t FillBefore(std::size_t, std::size_t) const override { return 0; }
};

class TdzUDFProper : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "PROPER"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFRight : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "RIGHT"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFTrim : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "TRIM"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFRTrim : public TdzUDFTrim {
public:
    std::string_view FunctionName() const override { return "RTRIM"; }
};

class TdzUDFSoundex : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "SOUNDEX"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFSpace : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "SPACE"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFStr : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "STR"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

// STR with every leading blank made "0".
class TdzUDFStrZero : public TdzUDFStr {
public:
    std::string_view FunctionName() const override { return "STRZERO"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFSubStr : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "SUBSTR"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFUpper : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "UPPER"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

class TdzUDFVal : public TdzUserDefFunction {
public:
    std::string_view FunctionName() const override { return "VAL"; }
    bool Execute(TdzExpFunction& call, TdzExpValue& result, std::uint8_t& type) override;
};

// Filled in alphabetical order when first used, before any expression is parsed; only read afterwards.
const TdzFunctionReg& StandardFunctions();
