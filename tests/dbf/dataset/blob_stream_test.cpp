// Memo and blob fields as streams: loading, reading in pieces, writing that ends the contents,
// the write-only mode, code pages, and the refusals.
#include "dbf/dataset/blob_stream.h"
#include "dbf/dataset/dozidor_data_set.h"
#include "platform/data/data_field.h"
#include "tests/dbf/dataset/data_set_test_support.h"

#include <gtest/gtest.h>

using namespace data_set_test;
using table_test::BuilderKind;
using table_test::errorOf;

namespace {

// Gives each test its own folder and a table with one current record whose memo fields can be
// filled through streams. A change follows a fixed order: Edit, create the stream, write, destroy
// the stream, Post. Destroying the stream is the step that hands the contents to the record, so it
// has to happen while the edit is still open. The tests then read back through a new stream, the
// field's text or the memo calls.
struct MemoTable {
    DataSetFolder folder;
    // Declared after the folder, so it is destroyed first, while the folder object still exists.
    std::unique_ptr<TDozidorDataSet> dataSet;

    explicit MemoTable(BuilderKind kind = BuilderKind::DBaseIV) {
        dataSet = folder.openNew(kind, "memos.dbf", {"Name;C;10;0", "Res;M;10;0", "Pic;G;10;0"});
        // Only Name gets a value, so both memo fields start without contents.
        dataSet->AppendRecord({std::string("one")});
        dataSet->First();
    }
    TField& res() { return dataSet->FieldByName("Res"); }
    TField& pic() { return dataSet->FieldByName("Pic"); }

    // Stores bytes as the memo of the field through a write stream, then posts.
    void store(TField& field, const std::string& bytes) {
        dataSet->Edit();
        {
            // The inner block ends the stream's life before Post; with the stream still open
            // there, the written bytes would not be part of the posted record.
            auto stream = dataSet->CreateBlobStream(field, bmWrite);
            stream->Write(bytes.data(), std::int32_t(bytes.size()));
        }
        dataSet->Post();
    }
};

// The bytes run 7, 38, 69 and so on. As 31 is odd, the pattern takes every byte value once in 256
// steps, so zero and control bytes are covered by 990 of them.
std::string binary(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 31 + 7);
    return bytes;
}

}  // namespace

TEST(MemoStream, ARecordWithoutMemoGivesAnEmptyStream) {
    MemoTable t;
    auto stream = t.dataSet->CreateBlobStream(t.res(), bmRead);
    EXPECT_EQ(stream->Size(), 0);
    char byte = 'x';
    EXPECT_EQ(stream->Read(&byte, 1), 0);
}

TEST(MemoStream, ReadsAreCutAtTheEndOfTheContents) {
    MemoTable t;
    const std::string bytes = binary(990);
    t.store(t.pic(), bytes);
    std::string back(1000, '\0');
    {
        auto stream = t.dataSet->CreateBlobStream(t.pic(), bmRead);
        EXPECT_EQ(stream->Read(back.data(), 990), 990);
        EXPECT_EQ(back.substr(0, 990), bytes);
        // At the end a read returns 0 and does not fail.
        EXPECT_EQ(stream->Read(back.data(), 10), 0);
        stream->Seek(0, soBeginning);
        EXPECT_EQ(stream->Read(back.data(), 1000), 990);
        EXPECT_EQ(stream->Read(back.data(), 1000), 0);
        // 990 - 5 = 985, which leaves five bytes for the next read, however many it asks for.
        EXPECT_EQ(stream->Seek(-5, soEnd), 985);
        EXPECT_EQ(stream->Read(back.data(), 1000), 5);
        // This leads from 990 to before the start. The position is not pulled up to 0, or the next
        // read would return ten bytes.
        stream->Seek(-2000, soCurrent);
        EXPECT_EQ(stream->Read(back.data(), 10), 0);
    }
    EXPECT_EQ(t.dataSet->MemoSize("Pic"), 990);
}

TEST(MemoStream, AWriteEndsTheContentsAfterTheWrittenBytes) {
    MemoTable t;
    t.store(t.pic(), "0123456789");
    t.dataSet->Edit();
    {
        auto stream = t.dataSet->CreateBlobStream(t.pic(), bmReadWrite);
        EXPECT_EQ(stream->Size(), 10);
        // Written at position 0 over ten old bytes, "abc" drops the other seven: the contents end
        // where the last write ended.
        EXPECT_EQ(stream->Write("abc", 3), 3);
        EXPECT_EQ(stream->Size(), 3);
        // A write past the end fills the gap with zero bytes.
        stream->Seek(5, soBeginning);
        // The size is 3 and the position 5, so bytes 3 and 4 become zero and the size grows to 6.
        stream->Write("z", 1);
        EXPECT_EQ(stream->Size(), 6);
        stream->Seek(-1, soBeginning);
        // A position before the start takes no bytes: the write reports 0 and the contents stay as
        // they were.
        EXPECT_EQ(stream->Write("q", 1), 0);
    }
    t.dataSet->Post();
    EXPECT_EQ(t.pic().AsString(), std::string("abc\0\0z", 6));
    EXPECT_TRUE(t.pic().Modified);
}

TEST(MemoStream, AWriteStreamWithoutWritesStoresAnEmptyMemo) {
    MemoTable t;
    t.store(t.res(), "something");
    // Makes sure there is a memo of nine bytes to lose, since the size of 0 below would otherwise
    // prove nothing.
    ASSERT_EQ(t.dataSet->MemoSize("Res"), 9);
    t.dataSet->Edit();
    // In bmWrite mode the old contents are not loaded. Destroying the stream at once therefore
    // stores nothing in place of "something".
    t.dataSet->CreateBlobStream(t.res(), bmWrite).reset();
    t.dataSet->Post();
    EXPECT_EQ(t.dataSet->MemoSize("Res"), 0);
    EXPECT_EQ(t.res().AsString(), "");
}

TEST(MemoStream, CyrillicMemoTextIsStoredInTheOemCodePage) {
    for (BuilderKind kind : {BuilderKind::DBaseIII, BuilderKind::DBaseIV, BuilderKind::FoxPro}) {
        MemoTable t(kind);
        const std::string text = ansi("Диагноз: глаукома, ёж");
        t.dataSet->Edit();
        t.res().SetAsString(text);
        t.dataSet->Post();
        // Closing and opening again makes the text come from the file.
        t.dataSet->Close();
        t.dataSet->Open();
        EXPECT_EQ(t.res().AsString(), text);
        std::string stored(64, '\0');
        // Carries the room in the buffer into ReadMemo and the number of bytes read out of it.
        std::int32_t size = 64;
        t.dataSet->ReadMemo("Res", stored.data(), size);
        EXPECT_EQ(stored.substr(0, std::size_t(size)), oem("Диагноз: глаукома, ёж"));

        // ReadMemo returned the bytes as stored; with the translation off, the field's text does
        // the same.
        t.dataSet->TranslateASCII = false;
        EXPECT_EQ(t.res().AsString(), oem("Диагноз: глаукома, ёж"));
    }
}

TEST(MemoStream, ChangesAreRefusedOutsideEditingAndOnReadOnlyFields) {
    MemoTable t;
    // The refusal comes when the stream is created, before a byte can be written.
    EXPECT_EQ(errorOf([&] { t.dataSet->CreateBlobStream(t.res(), bmWrite); }), "Dataset not in edit or insert mode");
    EXPECT_EQ(errorOf([&] { t.dataSet->CreateBlobStream(t.res(), bmReadWrite); }),
              "Dataset not in edit or insert mode");
    t.res().ReadOnly = true;
    t.dataSet->Edit();
    EXPECT_EQ(errorOf([&] { t.dataSet->CreateBlobStream(t.res(), bmWrite); }), "Field 'RES' cannot be modified");
    t.dataSet->Cancel();
}

TEST(MemoStream, ChangesMadeAfterTheEditEndedAreDropped) {
    MemoTable t;
    t.store(t.res(), "kept");
    t.dataSet->Edit();
    auto stream = t.dataSet->CreateBlobStream(t.res(), bmWrite);
    stream->Write("lost", 4);
    t.dataSet->Cancel();
    // The stream outlives the edit it was opened in. Its contents are then dropped without an
    // error, and the posted memo remains.
    stream.reset();
    EXPECT_EQ(t.res().AsString(), "kept");
}
