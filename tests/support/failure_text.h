#pragma once
// The operator's text of the failure an action raises, or "no failure".

#include <functional>
#include <string>

namespace testing_support {

std::string failureText(const std::function<void()>& action);

}  // namespace testing_support
