#pragma once
// RunScript: the steps of a script that runs inside the examination's own event processing; each is
// tried every few milliseconds until it reports done, then the next one follows.

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace testing_support {

class RunScript : public QObject {
public:
    using Step = std::function<bool()>;

    explicit RunScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (next_ < steps_.size() && steps_[next_]()) ++next_;
        });
        timer_.start();
    }
    bool finished() const { return next_ == steps_.size(); }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

}  // namespace testing_support
