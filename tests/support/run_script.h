#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace testing_support {

// Steps of a script that runs inside the examination's own event processing: each is tried every
// few milliseconds until it reports done, then the next one follows.
class RunScript : public QObject {
public:
    using Step = std::function<bool()>;

    explicit RunScript(std::vector<Step> steps) : FSteps(std::move(steps)) {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (FNext < FSteps.size() && FSteps[FNext]())
                ++FNext;
        });
        FTimer.start();
    }
    bool finished() const { return FNext == FSteps.size(); }

private:
    std::vector<Step> FSteps;
    std::size_t FNext = 0;
    QTimer FTimer;
};

}  // namespace testing_support
