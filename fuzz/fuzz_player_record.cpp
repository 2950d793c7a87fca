// The player record's reader (cloud copy and local copy alike) on any text: it never crashes,
// fails with a reason or takes a record that the writer writes back to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/cloud_data.h"
#include "fuzz_support.h"

FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zumbly;
  fuzz::ClearLog();
  CloudDataFormat f;
  std::string why;
  if (!CloudData::FromJson(std::string(fuzz::Text(data, size)), f, &why)) return 0;
  CloudData record;
  record.SetData(f);
  CloudDataFormat back;
  FUZZ_CHECK(CloudData::FromJson(record.ToJson(), back, &why));
  FUZZ_CHECK(back.DeviceId == f.DeviceId && back.AdFlag == f.AdFlag && back.MaxScore == f.MaxScore &&
             back.ClearCount == f.ClearCount && back.Review == f.Review);
  return 0;
}
