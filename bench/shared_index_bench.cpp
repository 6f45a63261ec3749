// A reader's look-ups in a shared indexed table alone, and again while five other processes append
// records with a memo to the same table as fast as they can, in each index format on a table of its
// family (dBASE IV for NDX and MDX, dBASE III for NTX, FoxPro for CDX) under the family's lock
// protocol and under the default one; with the writers' appends per second beside them. The goal:
// among the writers the reader keeps at least a tenth of its rate alone.

#include "dbf/base/lock_protocol.h"
#include "dbf/handler/open_table_handler.h"
#include "tests/dbf/table/table_test_support.h"
#include "tests/support/forked_process.h"
#include "tests/support/temporary_folder.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::ForkedProcess;

constexpr int startRecords = 2000;
constexpr int writerCount = 5;
constexpr auto phase = std::chrono::seconds(2);

std::string keyOf(int writer, int sequence) {
    char text[16];
    std::snprintf(text, sizeof text, "K%d%07d", writer, sequence);
    return text;
}

struct Setup {
    const char* extension;
    table_test::BuilderKind table;
    TdzLokProtocol protocol;
    const char* protocolName;
};

const std::string note(200, 'n');

std::unique_ptr<DZO_dBHandler> openShared(const std::string& table, const std::string& index, TdzLokProtocol protocol) {
    auto handler = std::make_unique<DZO_dBHandler>(table, "", true, true);
    handler->SetLockProtocol(static_cast<std::uint8_t>(protocol));
    if (handler->OpenIndexFile(index) != 0) throw std::runtime_error("the index did not open");
    handler->SetMasterTag("NAMES", false);
    return handler;
}

// Look-ups of keys that exist for one phase; per second.
double lookUps(DZO_dBHandler& handler, int& missed) {
    std::mt19937 random(7);
    long done = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + phase;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 16; ++i, ++done) {
            if (!handler.Seek(keyOf(0, static_cast<int>(random() % startRecords)))) ++missed;
        }
    }
    return done / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double alone = 0;
    double amongWriters = 0;
    double writerAppends = 0;
    int missed = 0;
};

Figures run(const Setup& setup) {
    const testing_support::TemporaryFolder folder;
    const std::string table = folder.file("T.DBF");
    const bool compound = std::string(setup.extension) == ".CDX" || std::string(setup.extension) == ".MDX";
    // A single-tag file's tag is named after the file.
    const std::string index = (compound ? "T" : "NAMES") + std::string(setup.extension);
    {
        table_test::buildTable(setup.table, table, {"NAME;C;10;0", "NOTE;M;10;0"});
        DZO_dBHandler handler(table, "", true, false);
        for (int i = 0; i < startRecords; ++i) {
            handler.BlankRecord();
            handler.PutTextByName("NAME", keyOf(0, i));
            handler.AppendRecord();
        }
        handler.CreateIndex(index, compound ? "NAMES" : "", "NAME", "", 1, 0);
    }
    const std::string indexPath = folder.file(index);
    // The writers are forked before the reader opens anything: a child would share the handle of every
    // file the parent has open, and with it the parent's locks.
    std::vector<std::unique_ptr<ForkedProcess>> writers;
    for (int writer = 1; writer <= writerCount; ++writer) {
        writers.push_back(std::make_unique<ForkedProcess>([&, writer](ForkedProcess& self) {
            auto handler = openShared(table, indexPath, setup.protocol);
            self.send();
            self.receive();
            long appends = 0;
            const auto end = std::chrono::steady_clock::now() + phase;
            while (std::chrono::steady_clock::now() < end) {
                handler->BlankRecord();
                handler->PutTextByName("NAME", keyOf(writer, static_cast<int>(appends)));
                auto size = static_cast<std::int32_t>(note.size());
                handler->MemoWriteByName("NOTE", reinterpret_cast<const std::uint8_t*>(note.data()), size);
                handler->AppendRecord();
                ++appends;
            }
            std::ofstream(folder.file("appends" + std::to_string(writer))) << appends;
        }));
    }
    for (auto& writer : writers) writer->receive();
    Figures figures;
    auto reader = openShared(table, indexPath, setup.protocol);
    figures.alone = lookUps(*reader, figures.missed);
    for (auto& writer : writers) writer->send();
    figures.amongWriters = lookUps(*reader, figures.missed);
    long appends = 0;
    for (int writer = 1; writer <= writerCount; ++writer) {
        if (writers[static_cast<std::size_t>(writer - 1)]->wait() != 0) throw std::runtime_error("a writer failed");
        long count = 0;
        std::ifstream(folder.file("appends" + std::to_string(writer))) >> count;
        appends += count;
    }
    figures.writerAppends = appends / std::chrono::duration<double>(phase).count();
    return figures;
}

}  // namespace

// shared_index_bench [NDX|NTX|CDX|MDX]: with a format named, only its rows run.
int main(int argc, char** argv) {
    using table_test::BuilderKind;
    const std::vector<Setup> setups = {
        {".NDX", BuilderKind::DBaseIV, TdzLokProtocol::DB4Lock, "DB4Lock"},
        {".NDX", BuilderKind::DBaseIV, TdzLokProtocol::Default, "Default"},
        {".MDX", BuilderKind::DBaseIV, TdzLokProtocol::DB4Lock, "DB4Lock"},
        {".MDX", BuilderKind::DBaseIV, TdzLokProtocol::Default, "Default"},
        {".NTX", BuilderKind::DBaseIII, TdzLokProtocol::ClipLock, "ClipLock"},
        {".NTX", BuilderKind::DBaseIII, TdzLokProtocol::Default, "Default"},
        {".CDX", BuilderKind::FoxPro, TdzLokProtocol::FoxLock, "FoxLock"},
        {".CDX", BuilderKind::FoxPro, TdzLokProtocol::Default, "Default"},
    };
    std::printf("%d keys; look-ups of present keys through Seek, %lld s per phase; %d writers appending\n",
                startRecords, static_cast<long long>(phase.count()), writerCount);
    std::printf("format protocol  reader alone/s  among writers/s  ratio (goal >= 0.10)  writers' appends/s\n");
    int missed = 0;
    for (const Setup& setup : setups) {
        if (argc > 1 && std::string(argv[1]) != setup.extension + 1) continue;
        const Figures figures = run(setup);
        missed += figures.missed;
        std::printf("%-6s %-9s %14.0f  %15.0f  %19.3f  %18.0f\n", setup.extension + 1, setup.protocolName,
                    figures.alone, figures.amongWriters, figures.amongWriters / figures.alone, figures.writerAppends);
        std::fflush(stdout);
    }
    if (missed != 0) {
        std::fprintf(stderr, "%d look-ups missed their key\n", missed);
        return 1;
    }
    return 0;
}
