// With the drawing engine loaded: what reaches it.
#include "PicturaTesting.h"

TEST(EngineCalls, EngineIsThere) {
  pictura_test::EngineRecord record;
  EXPECT_TRUE(record.present());
}
