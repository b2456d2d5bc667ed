// The flat records cross the boundary by pointer: every field at its fixed offset and size.
#include <gtest/gtest.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/netconnect.h>

#include <cstddef>
#include <vector>

namespace {

// Measures the flat records with offsetof and sizeof and holds the results against literal
// numbers. The FIELD macro turns a record and a field name into one row carrying both the measured
// and the expected pair, and ExpectFields compares row by row, so a failure names the field that
// moved. The record tests also check the total size, which catches trailing padding or an added
// last field that no row would show.
struct FieldCase {
  const char* field;
  std::size_t offset, size, expectedOffset, expectedSize;
};

// The label is built from the same tokens that are measured, so a row cannot be reported under
// another field's name.
#define FIELD(Record, name, off, sz) \
  { #Record "." #name, offsetof(Record, name), sizeof(Record::name), off, sz }

void ExpectFields(const std::vector<FieldCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.offset, c.expectedOffset) << c.field;
    EXPECT_EQ(c.size, c.expectedSize) << c.field;
  }
}

TEST(RecordLayout, ConnectionStatus) {
  EXPECT_EQ(sizeof(_ST_NETCONNECT_STATUS), 1036u);
  ExpectFields({
      FIELD(_ST_NETCONNECT_STATUS, szProfileName, 0, 512),
      FIELD(_ST_NETCONNECT_STATUS, szDeviceName, 512, 512),
      FIELD(_ST_NETCONNECT_STATUS, nConnectState, 1024, 4),
      FIELD(_ST_NETCONNECT_STATUS, nConnectType, 1028, 4),
      FIELD(_ST_NETCONNECT_STATUS, nSignalStrength, 1032, 4),
  });
}

TEST(RecordLayout, Device) {
  EXPECT_EQ(sizeof(_ST_NETCONNECT_DEVICE), 680u);
  ExpectFields({
      FIELD(_ST_NETCONNECT_DEVICE, nConnectState, 0, 4),
      FIELD(_ST_NETCONNECT_DEVICE, nConnectType, 4, 4),
      FIELD(_ST_NETCONNECT_DEVICE, szDeviceName, 8, 512),
      FIELD(_ST_NETCONNECT_DEVICE, szMac, 520, 128),
      FIELD(_ST_NETCONNECT_DEVICE, szDeviceType, 648, 32),
  });
}

TEST(RecordLayout, NetworkInfoIsSingleByteAligned) {
  EXPECT_EQ(sizeof(NETWORK_INFO_RECORD), 137u);
  // Alignment 1 leaves no padding: 8 + 64 + 64 + 1 = 137. With an alignment of 4 the size would
  // round up to 140.
  EXPECT_EQ(alignof(NETWORK_INFO_RECORD), 1u);
  ExpectFields({
      FIELD(NETWORK_INFO_RECORD, szNetworkCode, 0, 8),
      FIELD(NETWORK_INFO_RECORD, szReserved1, 8, 64),
      FIELD(NETWORK_INFO_RECORD, szReserved2, 72, 64),
      FIELD(NETWORK_INFO_RECORD, byFlag, 136, 1),
  });
}

TEST(RecordLayout, EnumerationsAndCallbackAreFixedWidth) {
  EXPECT_EQ(sizeof(NETCONNECT_DATA::_EN_CONNECT_TYPE), 4u);
  EXPECT_EQ(sizeof(NETCONNECT_DATA::_EN_NETCONNECT_HANDLE), 4u);
  EXPECT_EQ(NETCONNECT_DATA::CONNECT_TYPE_DIALUP_ALT, 4);
  EXPECT_EQ(sizeof(bool), 1u);
  EXPECT_EQ(NETCONNECT_SERVICE_INTERFACE_ID, 0x4001);
}

#undef FIELD

}  // namespace
