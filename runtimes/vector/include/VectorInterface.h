/*
 * The C interface of the Vector XL driver library (libvxlapi.so) as vintrey uses it: the
 * five entry points, bound by name, and the records that the library fills. Every call
 * gives a 16-bit status, 0 meaning success. The records are packed without gaps and
 * little-endian, with the layout given by the byte offsets below; fields named
 * "reserved" are filled by the library and not read by the program.
 */
#ifndef ZARVEL_VECTOR_INTERFACE_H
#define ZARVEL_VECTOR_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VX_LIBRARY_NAME "libvxlapi.so"

/* Names of the entry points. */
#define VX_OPEN_DRIVER "xlOpenDriver"
#define VX_GET_DRIVER_CONFIG "xlGetDriverConfig"
#define VX_GET_LICENSE_INFO "xlGetLicenseInfo"
#define VX_GET_ERROR_STRING "xlGetErrorString"
#define VX_CLOSE_DRIVER "xlCloseDriver"

typedef uint16_t VxStatus;
#define VX_SUCCESS 0u

/* Sizes. */
enum {
    VX_MAX_CHANNELS = 64,      /* channel records in the driver configuration */
    VX_CHANNEL_NAME_SIZE = 32, /* a name of 32 bytes has no terminating zero */
    VX_LICENSE_NAME_SIZE = 65, /* a name of 65 bytes has no terminating zero */
    VX_LICENSE_RECORDS = 1024  /* licence records in the array of a licence query */
};

/* The hardware type of a virtual channel. */
#define VX_HARDWARE_TYPE_VIRTUAL 1u

/* A version as the records hold it: major in bits 24-31, minor in bits 16-23, build in
   bits 0-15. */
#define VX_VERSION(major, minor, build)                                                                      \
    ((uint32_t)(major) << 24 | (uint32_t)(minor) << 16 | (uint32_t)(build))
#define VX_VERSION_MAJOR(version) ((unsigned)((version) >> 24 & 0xFFu))
#define VX_VERSION_MINOR(version) ((unsigned)((version) >> 16 & 0xFFu))
#define VX_VERSION_BUILD(version) ((unsigned)((version)&0xFFFFu))

#pragma pack(push, 1)

/* One channel (227 bytes). */
typedef struct XLchannelRecord {
    char name[VX_CHANNEL_NAME_SIZE]; /* bytes 0-31, zero-terminated when shorter */
    uint8_t hardwareType;            /* byte 32 */
    uint8_t reserved1;               /* byte 33 */
    uint8_t channelNumber;           /* byte 34: 0 for the first channel of a device */
    uint8_t reserved2[7];            /* bytes 35-41 */
    uint64_t channelMask;            /* bytes 42-49 */
    uint8_t reserved3[49];           /* bytes 50-98 */
    uint32_t driverVersion;          /* bytes 99-102 */
    uint8_t reserved4[44];           /* bytes 103-146 */
    uint32_t serialNumber;           /* bytes 147-150 */
    uint32_t articleNumber;          /* bytes 151-154 */
    uint8_t reserved5[72];           /* bytes 155-226 */
} XLchannelRecord;

/* The driver configuration (14576 bytes). */
typedef struct XLdriverConfig {
    uint32_t dllVersion;                       /* bytes 0-3 */
    uint32_t channelCount;                     /* bytes 4-7: also beyond the 64 records */
    uint8_t reserved[40];                      /* bytes 8-47 */
    XLchannelRecord channels[VX_MAX_CHANNELS]; /* bytes 48-14575 */
} XLdriverConfig;

/* One licence (66 bytes); its index in the array of a licence query identifies it. */
typedef struct XLlicenseInfo {
    uint8_t available;               /* byte 0: nonzero when the licence is present */
    char name[VX_LICENSE_NAME_SIZE]; /* bytes 1-65, zero-terminated when shorter */
} XLlicenseInfo;

#pragma pack(pop)

/* Entry points. */
typedef VxStatus (*VxOpenDriverFunction)(void);
typedef VxStatus (*VxGetDriverConfigFunction)(XLdriverConfig* config);
/* Fills count records (at most VX_LICENSE_RECORDS) for the channels of channelMask. */
typedef VxStatus (*VxGetLicenseInfoFunction)(uint64_t channelMask, XLlicenseInfo* licenses, uint32_t count);
/* A zero-terminated text that describes the status; it stays valid while the library
   is loaded. */
typedef const char* (*VxGetErrorStringFunction)(VxStatus status);
typedef VxStatus (*VxCloseDriverFunction)(void);

#ifdef __cplusplus
} /* extern "C" */

#include <cstddef>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the records are little-endian");
static_assert(sizeof(XLchannelRecord) == 227 && offsetof(XLchannelRecord, hardwareType) == 32 &&
                  offsetof(XLchannelRecord, channelNumber) == 34 &&
                  offsetof(XLchannelRecord, channelMask) == 42 &&
                  offsetof(XLchannelRecord, driverVersion) == 99 &&
                  offsetof(XLchannelRecord, serialNumber) == 147 &&
                  offsetof(XLchannelRecord, articleNumber) == 151,
              "channel record layout");
static_assert(sizeof(XLdriverConfig) == 48 + 64 * 227 && offsetof(XLdriverConfig, channelCount) == 4 &&
                  offsetof(XLdriverConfig, channels) == 48,
              "driver configuration layout");
static_assert(sizeof(XLlicenseInfo) == 66 && offsetof(XLlicenseInfo, name) == 1, "licence record layout");
#endif

#endif /* ZARVEL_VECTOR_INTERFACE_H */
