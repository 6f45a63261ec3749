// A second copy of Reaction ends silently, before its window is shown, while the first one runs.
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <thread>

TEST(SecondCopy, EndsSilentlyWhileTheFirstRuns) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  testing_support::PseudoTerminal line;  // a free port, so the first copy starts for real
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VARNEX_COM1"), QString::fromStdString(line.slavePath()));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(VARNEX_REACTION_PROGRAM), {});
  ASSERT_TRUE(first.waitForStarted());
  // The first copy holds its lock from the start; give it time to get into its event loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(first.state(), QProcess::Running);

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(VARNEX_REACTION_PROGRAM), {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  first.waitForFinished(5000);
}
