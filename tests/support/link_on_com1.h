#pragma once
// The program's link object on COM1, opened as a program opens it.

namespace testing_support {

// Makes RSBlock on COM1 at the given speed and opens it; false when the port did not open.
bool openLinkOnCom1(int baudRate);

}  // namespace testing_support
