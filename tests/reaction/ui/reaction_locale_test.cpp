// Reaction started under a Russian system locale: the engine formats and reads dates and numbers the
// way the locale writes them. The locale is set for this test program alone, before Qt reads it.
#include "dbf/base/dbf_date.h"
#include "dbf/base/engine_settings.h"
#include "dbf/base/float_text.h"
#include "reaction/main_r.h"
#include "tests/support/program_window_fixture.h"

#include <QApplication>
#include <QtTest>

#include <cstdlib>
#include <memory>

class ReactionLocaleTest : public QObject {
    Q_OBJECT

private slots:
    void theEngineTakesTheSystemLocaleAtStartUp() {
        testing_support::ProgramWindowFixture fixture;
        engineSettings() = EngineSettings{};
        const auto form = std::make_unique<TMainForm>();
        const EngineSettings& settings = engineSettings();
        QCOMPARE(settings.shortDateFormat, std::string("dd.MM.yyyy"));
        QCOMPARE(settings.dateSeparator, '.');
        QCOMPARE(settings.decimalSeparator, ',');
        QCOMPARE(GlobalDBFDate.JulianToDTOC(2451544), std::string("31.12.1999"));
        QCOMPARE(GlobalDBFDate.StringToJulian("31.12.1999"), 2451544);
        QCOMPARE(textToFloat("2,5"), 2.5);
        QCOMPARE(floatToText(2.5), std::string("2,5"));
    }
};

int main(int argc, char** argv) {
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    QApplication app(argc, argv);
    ReactionLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "reaction_locale_test.moc"
