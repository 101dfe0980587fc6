// Not built: compiled by a CTest test that expects the compiler to refuse a mock with the reason.

#include <gmock/gmock.h>

namespace {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual long now() const = 0;
};

class MockClock : public Clock {
 public:
  MOCK_METHOD(long, now, (), (const, override));
};

}  // namespace
