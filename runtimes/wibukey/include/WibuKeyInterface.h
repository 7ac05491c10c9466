/*
 * The C interface of the WibuKey runtime (libwkwin32.so) as wexlo uses it: the entry
 * points, bound by ordinal (the symbol "ordinal_<number>"), the argument values that the
 * program passes, and the records that the runtime fills. Every record is little-endian
 * with the layout given by the byte offsets below; fields named "reserved" are filled
 * by the runtime and not read by the program.
 */
#ifndef ZARVEL_WIBUKEY_INTERFACE_H
#define ZARVEL_WIBUKEY_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WK_LIBRARY_NAME "libwkwin32.so"

/* Ordinals of the entry points. */
enum {
    WK_ORDINAL_LAST_ERROR = 20,
    WK_ORDINAL_LIST_BOX = 38, /* WkbListBox2 */
    WK_ORDINAL_BOX_INFORMATION = 39,
    WK_ORDINAL_ENUM_PORTS = 48, /* WkbEnumPorts2 */
    WK_ORDINAL_TEXT_QUERY = 61,
    WK_ORDINAL_AVAILABILITY_CHECK = 72
};

/* Argument values. */
enum {
    /* availability check */
    WK_CHECK_MODE = 1,
    /* text query: whose text (first argument) and which text (second argument); the
       last error's text is asked of the driver */
    WK_TEXT_OF_LIBRARY = 0,
    WK_TEXT_OF_DRIVER = 1,
    WK_TEXT_VERSION = 0x120,
    WK_TEXT_LAST_ERROR = 0x100,
    /* port and box calls: first argument, and the flags of each call */
    WK_SUBSYSTEM = 1,
    WK_ENUM_PORTS_FLAGS = 0x10,
    WK_BOX_FLAGS = 0x100
};

/* Sizes. */
enum {
    WK_TEXT_SIZE = 100,     /* text query buffer */
    WK_PORT_NAME_SIZE = 32, /* port name buffer, NUL included */
    WK_LIST_BOXES = 5,      /* box records in a box list record */
    WK_INFO_ENTRIES = 10    /* entries in a box information record */
};

/* The last-error code after an enumeration that has no further port. */
#define WK_ERROR_NO_MORE_PORTS 3u

/* One box (8 bytes); handed back whole to name the box in the box information call. */
typedef struct WkBoxRecord {
    uint32_t serial;   /* bytes 0-3 */
    uint16_t prefix;   /* bytes 4-5, printed before the serial number */
    uint16_t reserved; /* bytes 6-7 */
} WkBoxRecord;

/* The boxes on one port (48 bytes). */
typedef struct WkBoxList {
    uint32_t reserved;                /* bytes 0-3 */
    uint16_t boxCount;                /* bytes 4-5: boxes on the port, also beyond the five records */
    uint16_t reserved2;               /* bytes 6-7 */
    WkBoxRecord boxes[WK_LIST_BOXES]; /* bytes 8-47 */
} WkBoxList;

/* One entry of a box (20 bytes). */
typedef struct WkEntry {
    uint32_t flags; /* bits 0-3 index, 8-11 kind, 12-14 further fields */
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;
} WkEntry;

/* Entry flags. */
#define WK_ENTRY_INDEX_MASK 0x000Fu
#define WK_ENTRY_KIND_SHIFT 8
#define WK_ENTRY_KIND_MASK 0x0Fu
#define WK_KIND_STANDARD_FIRM_CODE 1u
#define WK_KIND_MASTER_FIRM_CODE 2u
#define WK_KIND_USER_DATA 3u
#define WK_ENTRY_LIMIT 0x1000u
#define WK_ENTRY_ADDITIONAL_DATA 0x2000u
#define WK_ENTRY_EXPIRATION_DATE 0x4000u
/* D of an expiration entry whose date has passed. */
#define WK_EXPIRED 0xFFFFu

/* What the runtime knows about one box (208 bytes). */
typedef struct WkBoxInfo {
    uint32_t reserved;                /* bytes 0-3 */
    uint16_t hardwareVersion;         /* bytes 4-5 */
    uint16_t entryCount;              /* bytes 6-7: entries in the box, also beyond the ten records */
    WkEntry entries[WK_INFO_ENTRIES]; /* bytes 8-207 */
} WkBoxInfo;

/* Entry points. Every call but the last-error query gives nonzero on success and 0 on
 * failure; the last-error query then gives the code of the failure. */
typedef int (*WkAvailabilityCheckFunction)(uint32_t mode);
typedef int (*WkTextQueryFunction)(uint32_t source, uint32_t query, char* buffer, uint32_t size);
typedef uint32_t (*WkLastErrorFunction)(void);
typedef int (*WkbEnumPorts2Function)(uint32_t subsystem, uint32_t flags, char* portName, uint32_t size);
typedef int (*WkbListBox2Function)(uint32_t subsystem, uint32_t flags, const char* portName, WkBoxList* list,
                                   uint32_t size);
typedef int (*WkBoxInformationFunction)(uint32_t subsystem, uint32_t flags, const char* portName,
                                        const WkBoxRecord* box, WkBoxInfo* info, uint32_t size);

#ifdef __cplusplus
} /* extern "C" */

#include <cstddef>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the records are little-endian");
static_assert(sizeof(WkBoxRecord) == 8 && offsetof(WkBoxRecord, prefix) == 4, "box record layout");
static_assert(sizeof(WkBoxList) == 48 && offsetof(WkBoxList, boxCount) == 4 &&
                  offsetof(WkBoxList, boxes) == 8,
              "box list record layout");
static_assert(sizeof(WkEntry) == 20, "entry layout");
static_assert(sizeof(WkBoxInfo) == 208 && offsetof(WkBoxInfo, hardwareVersion) == 4 &&
                  offsetof(WkBoxInfo, entryCount) == 6 && offsetof(WkBoxInfo, entries) == 8,
              "box information record layout");
#endif

#endif /* ZARVEL_WIBUKEY_INTERFACE_H */
