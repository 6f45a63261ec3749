// The salted password hash and the service password check of the device layer, with the test
// answering the password dialog.

#include "instrument/dev_base.h"
#include "instrument/dev_dialogs.h"
#include "instrument/program_behaviour.h"
#include "instrument/salted_password.h"
#include "instrument/service_password.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/temporary_settings.h"

#include <gtest/gtest.h>

namespace {

// Checks how a password is hashed, stored and asked for. The first tests work on SaltedPassword
// alone: hashing, the stored text and its parser. The fixture tests go through TDevBase, with a
// scripted dialog feeding entries and recorders keeping prompts and message boxes. The stored
// password, the dialogs and the program behaviour are set through free functions and outlast a
// test, so the fixture puts them back after each one.
TEST(SaltedPassword, MatchesExactlyTheSameLettersInTheSameCase) {
    const SaltedPassword password = SaltedPassword::fromPassword("ZUL");
    struct Case {
        const char* entry;
        bool matches;
    } cases[] = {{"ZUL", true}, {"zul", false}, {"Zul", false}, {"ZU", false}, {"ZULZ", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(password.matches(c.entry), c.matches) << c.entry;
}

TEST(SaltedPassword, StoredFormHoldsNoClearTextAndReadsBack) {
    const SaltedPassword first = SaltedPassword::fromPassword("Secret7");
    const SaltedPassword second = SaltedPassword::fromPassword("Secret7");
    EXPECT_EQ(first.storedForm().find("Secret7"), std::string::npos);
    EXPECT_NE(first.storedForm(), second.storedForm()) << "each hash has its own salt";

    const std::optional<SaltedPassword> back = SaltedPassword::fromStoredForm(first.storedForm());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->matches("Secret7"));
    EXPECT_FALSE(back->matches("secret7"));
    EXPECT_EQ(back->storedForm(), first.storedForm());
}

TEST(SaltedPassword, TextsThatAreNoStoredFormAreRefused) {
    const std::string good = SaltedPassword::fromPassword("ZUL").storedForm();
    const std::string hash = good.substr(good.rfind('$') + 1);
    // The name pbkdf2-sha256 takes 13 characters and its '$' stands at index 13, so a search from
    // 14 finds the '$' behind the iteration count; the 32 salt digits follow it.
    const std::string salt = good.substr(good.find('$', 14) + 1, 32);
    const char* cases[] = {
        "ZUL",
        "",
        "pbkdf2-sha256$100000$",
        "pbkdf2-sha1$100000$00000000000000000000000000000000$"
        "0000000000000000000000000000000000000000000000000000000000000000",
    };
    for (const char* c : cases) EXPECT_FALSE(SaltedPassword::fromStoredForm(c)) << c;
    // Each text keeps the real salt and hash and spoils one part, so a refusal can come from that
    // part alone: the count, the length of a field, or a digit that is not hexadecimal.
    const std::string built[] = {
        "pbkdf2-sha256$999$" + salt + "$" + hash,           // too few iterations to mean anything
        "pbkdf2-sha256$99999999$" + salt + "$" + hash,      // a check that would take minutes
        "pbkdf2-sha256$100000$" + salt + "$" + hash + "0",  // hash one digit too long
        "pbkdf2-sha256$100000$" + salt.substr(1) + "$" + hash,
        "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(0, 63) + "g",
        "pbkdf2-sha256$1e5$" + salt + "$" + hash,
    };
    for (const auto& c : built) EXPECT_FALSE(SaltedPassword::fromStoredForm(c)) << c;
}

class ServicePasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramBehaviour(examinationBehaviour);
        // The callback holds this fixture's address, so TearDown() has to take it out before the
        // fixture is gone. Entries are handed out from the front, one for each question.
        setDevDialogs({nullptr,
                       [this](const std::string& prompt) -> std::optional<std::string> {
                           prompts.push_back(prompt);
                           if (entries.empty()) return std::nullopt;  // Cancel
                           std::string entry = entries.front();
                           entries.erase(entries.begin());
                           return entry;
                       },
                       nullptr});
    }
    void TearDown() override {
        setDevDialogs({});
        setProgramBehaviour(examinationBehaviour);
        LoadServicePassword(file_.with(" \n"));  // back to the default for the next test
    }

    testing_support::TemporarySettings file_;
    std::vector<std::string> entries;
    std::vector<std::string> prompts;
    testing_support::MessageBoxRecorder boxes;
    TDevBase device;
};

TEST_F(ServicePasswordTest, DefaultIsZulInCapitalsAndCancelIsWrong) {
    entries = {"zul", "ZUL"};
    EXPECT_FALSE(device.CheckServicePassword());
    EXPECT_TRUE(device.CheckServicePassword());
    EXPECT_FALSE(device.CheckServicePassword());  // no entry left: the dialog is cancelled
    EXPECT_EQ(prompts, std::vector<std::string>(3, "Данная команда будет выполняться только после ввода пароля!"));
    // Three questions give two boxes: the wrong entry and the cancelled dialog each bring one, the
    // correct entry none.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, "Неверный пароль!"));
    EXPECT_EQ(boxes.boxes[0].kind, platform::MessageKind::Error);
}

TEST_F(ServicePasswordTest, OnlyTheTrainerRemembersACorrectEntry) {
    entries = {"ZUL", "ZUL"};
    EXPECT_TRUE(device.CheckServicePassword());
    EXPECT_TRUE(device.CheckServicePassword());
    // In the examination program two checks mean two questions, even after a correct entry.
    EXPECT_EQ(prompts.size(), 2u);

    setProgramBehaviour(trainerBehaviour);
    TDevBase trainer;
    entries = {"zul", "ZUL"};
    EXPECT_FALSE(trainer.CheckServicePassword());  // a wrong entry is not remembered
    EXPECT_TRUE(trainer.CheckServicePassword());
    EXPECT_TRUE(trainer.GuardedServiceAction() == false);  // asks nothing, and the base has no action
    EXPECT_TRUE(trainer.CheckServicePassword());
    // Two questions came from the examination part and two from the trainer's wrong and right
    // entries; the guarded action and the last check added none, though no entry was left to give.
    EXPECT_EQ(prompts.size(), 4u);
}

TEST_F(ServicePasswordTest, ASettingReplacesTheDefault) {
    LoadServicePassword(file_.with("[Service]\nPassword=" + SaltedPassword::fromPassword("Q7x").storedForm() + "\n"));
    entries = {"ZUL", "Q7x"};
    // Once a setting is loaded, the built-in password no longer opens.
    EXPECT_FALSE(device.CheckServicePassword());
    EXPECT_TRUE(device.CheckServicePassword());
}

// ABC is no stored form, so it is not taken as a password, and the default does not come back
// either: both entries fail.
TEST_F(ServicePasswordTest, APasswordWrittenInTheClearLocksInsteadOfOpening) {
    LoadServicePassword(file_.with("[Service]\nPassword=ABC\n"));
    entries = {"ABC", "ZUL"};
    EXPECT_FALSE(device.CheckServicePassword());
    EXPECT_FALSE(device.CheckServicePassword());
}

TEST_F(ServicePasswordTest, GuardedServiceParamsAreNotSentAfterAWrongPassword) {
    entries = {"ZU"};
    device.SendServiceParamsDialog();
    // A single box means the call stopped at the password, before any confirmation.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Неверный пароль!"});
    entries = {"ZUL"};
    device.SendServiceParamsDialog();  // the base class sends nothing, then confirms
    EXPECT_EQ(boxes.texts().back(), "Параметры переданы устройству");
}

}  // namespace
