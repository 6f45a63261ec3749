// TDevBase's identity in the settings file and in its dialog, and the operations the base device lacks.

#include "instrument/dev_base.h"
#include "instrument/dev_dialogs.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/temporary_settings.h"

#include <gtest/gtest.h>

namespace {

class IdentityTest : public ::testing::Test {
protected:
    // The dialogs are installed through a free function, not on the device, so they outlast a
    // test. The edit test's handler captures its locals by reference and would dangle if it stayed
    // installed.
    void TearDown() override { setDevDialogs({}); }
    platform::IniFile settings(const std::string& text) { return file_.with(text); }

    testing_support::TemporarySettings file_;
    TDevBase device;
};

// The blank text has no Dev section, so every lookup misses. A missing name or logical type leaves
// the member as it was, while a missing serial or logic number overwrites it with 1 or 0.
TEST_F(IdentityTest, MissingKeysKeepNameAndLogicalTypeButResetTheNumbers) {
    device.DevName = "Периметр";
    device.SerialNum = 7;
    device.LogicNum = 3;
    device.DevLogTypeNum = 5;
    device.LoadIdentity(settings(" \n"), "Dev");
    EXPECT_EQ(device.DevName, "Периметр");
    EXPECT_EQ(device.SerialNum, 1);
    EXPECT_EQ(device.LogicNum, 0);
    EXPECT_EQ(device.DevLogTypeNum, 5);
}

TEST_F(IdentityTest, StoredNumbersKeepTheirLowBits) {
    // 65537 is 0x10001, whose low 16 bits are 1; 258 is 0x102, whose low byte is 2; -1 has a low
    // byte of 255.
    device.LoadIdentity(settings("[Dev]\nDevName=Стенд\nSerialNum=65537\nLogicNum=258\nDevLogTypeNum=-1\n"), "Dev");
    EXPECT_EQ(device.DevName, "Стенд");
    EXPECT_EQ(device.SerialNum, 1);
    EXPECT_EQ(device.LogicNum, 2);
    EXPECT_EQ(device.DevLogTypeNum, 255);
}

TEST_F(IdentityTest, SavedInTheirOrderAndReadBack) {
    device.DevName = "Периметр";
    // Above 32767, so it reads back intact only if the serial number is handled as unsigned 16-bit
    // or wider.
    device.SerialNum = 40000;
    device.LogicNum = 9;
    device.DevLogTypeNum = 4;
    platform::IniFile ini = settings(" \n");
    device.SaveIdentity(ini, "Dev");
    // Comparing the whole text pins the key order, with SerialNum last, and shows that the blank
    // line already in the file survives.
    EXPECT_EQ(file_.contents(), " \n[Dev]\nDevName=Периметр\nLogicNum=9\nDevLogTypeNum=4\nSerialNum=40000\n");
    TDevBase back;
    back.LoadIdentity(platform::IniFile(file_.path()), "Dev");
    EXPECT_EQ(back.SerialNum, 40000);
    EXPECT_EQ(back.LogicNum, 9);
}

TEST_F(IdentityTest, EditTakesTheDialogsEntryOnlyOnOkAndOnlyWhenEditable) {
    // Captured by reference below, so changing it later changes what the installed dialog returns.
    std::optional<DeviceIdentity> answer = DeviceIdentity{"Новое", 321};
    DeviceIdentity shown;
    setDevDialogs({[&](const DeviceIdentity& identity) {
                       shown = identity;
                       return answer;
                   },
                   nullptr, nullptr});
    device.DevName = "Старое";
    device.SerialNum = 12;
    EXPECT_FALSE(device.EditIdentityIfAllowed());
    // Still empty: the refusal came without the dialog being opened.
    EXPECT_EQ(shown.DevName, "");

    EXPECT_TRUE(device.EditIdentity());
    EXPECT_EQ(shown.DevName, "Старое");
    EXPECT_EQ(shown.SerialNum, 12);
    EXPECT_EQ(device.DevName, "Новое");
    EXPECT_EQ(device.SerialNum, 321);

    // An empty answer stands for Cancel; the values accepted before must stay.
    answer.reset();
    EXPECT_FALSE(device.EditIdentity());
    EXPECT_EQ(device.SerialNum, 321);
}

TEST_F(IdentityTest, OperationsTheDeviceLacksSaySo) {
    testing_support::MessageBoxRecorder boxes;
    void (TDevBase::*dialogs[])() = {
        &TDevBase::SpareDialog1,    &TDevBase::StimulusDialog, &TDevBase::StopStimulusDialog, &TDevBase::Command5Dialog,
        &TDevBase::Command21Dialog, &TDevBase::SpareDialog2,   &TDevBase::SpareDialog3,       &TDevBase::SpareDialog4,
        &TDevBase::Command8Dialog,  &TDevBase::Command40Dialog};
    for (auto dialog : dialogs) (device.*dialog)();
    // One box per call, no more and no fewer.
    ASSERT_EQ(boxes.boxes.size(), std::size(dialogs));
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, "Устройство данного типа не откликается на эту команду.");
        EXPECT_EQ(box.kind, platform::MessageKind::Information);
    }
    // Differs from the expected text, so the first pass shows that the output argument is written.
    std::string name = "x";
    for (int code : {0, 3, 255}) {
        device.DeviceTypeName(static_cast<std::uint8_t>(code), name);
        EXPECT_EQ(name, "Неизвестное устройство") << code;
    }
    EXPECT_EQ(device.StatusText(), "O.K.");
}

}  // namespace
