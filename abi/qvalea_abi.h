/*
 * qvalea_abi.h - the whole contract between a host kernel and the qvalea extension module.
 *
 * Every record that one side reads or writes lives here, in C layout with fixed-width fields.
 * The host hands the module its service tables (HostContext, MessageService, HostParent, pools,
 * journals, call contexts); the module hands the host its records (ExtensionInstance,
 * RoutineCatalogue, VersionControlRecord). Neither side sees anything else of the other.
 *
 * Conventions
 * - Every service operation takes its own record as the first argument ("self"), so a host can run
 *   several independent instances of a service in one process.
 * - Statuses are 32-bit unsigned: 0 for success, 0x803fcxxx for host statuses, 0x8c7fexxx for the
 *   module's own codes.
 * - Host texts (names, keys, formats, message texts) are UTF-16 (QvChar16) with an explicit length in
 *   code units; a length below 1 means NUL-terminated. Engine names and trace tags are 8-bit.
 * - The record layouts are append-only: new slots go at the end.
 *
 * Format conventions of MessageService::format, ::print and the catalogue texts behind ::compose and
 * ::report (printf-like, the format itself UTF-16):
 *   %s, %S      UTF-16 text, NUL-terminated (const QvChar16*)
 *   %.*S        a length (int) then UTF-16 text of that many code units
 *   %hs         8-bit text, NUL-terminated (const char*)
 *   %i, %x      a 32-bit integer (int / unsigned); a 64-bit argument is read by its low half, which is
 *               what the x86-64 argument-slot conventions of both supported platforms deliver
 *   %lli, %llu, %llx   a 64-bit integer
 *   %g          a double
 *   %%          a percent sign
 * Flags '-' and '0', a field width and a precision (digits or '*') may stand between '%' and the
 * conversion, e.g. %20g, %3i, %16llx, %8x. A catalogue text may begin with "%1z", "%2z" or "%3z" to
 * give its display level (error, warning, note); the formatter leaves that prefix in place.
 * A formatter never writes past the capacity it is given and always terminates its output.
 */
#ifndef QVALEA_ABI_H
#define QVALEA_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
typedef char16_t QvChar16;
#else
#define QV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
typedef uint16_t QvChar16;
#endif

typedef uint32_t QvStatus;

/* ---- Status codes ---------------------------------------------------------------------------- */

#define QV_OK 0u
#define QV_HOST_NO_MEMORY 0x803fc002u       /* memory exhausted */
#define QV_HOST_OTHER_TYPE 0x803fc009u      /* the name holds a value of another type */
#define QV_HOST_OTHER_TYPE_TEXT 0x803fc264u /* the name holds a text where another type was asked */
#define QV_HOST_NO_VALUE 0x803fc26au        /* the name has no value */

#define QV_ROUTINE_REJECTED 0x8001d802u  /* arguments rejected */
#define QV_ROUTINE_NO_MEMORY 0x8001d811u /* no memory for the call */
#define QV_ROUTINE_NOT_DONE 0x1d804u     /* a pair could not be exchanged, or k out of range */

/* The library's own codes; the host's catalogue holds their texts and argument lists. */
#define QV_RNG_NAME_NOT_USABLE 0x8c7fe80bu /* method name unknown or too long: MTHYBRID is used */
#define QV_RNG_NO_HARDWARE 0x8c7fe80cu     /* method needs the hardware generator: MTHYBRID is used */
#define QV_RNG_SEED_NOT_TAKEN 0x8c7fe80du  /* a seed for a method without seeds */
#define QV_RNG_KEY_NOT_TAKEN 0x8c7fe80fu   /* a key for a method without keys */
#define QV_RNG_KEY_INVALID 0x8c7fe810u     /* a key not valid or too large */
#define QV_RNG_SEED_IGNORED 0x8c7fe817u    /* message: the seed is ignored */
#define QV_RNG_SEED_REPLACED 0x8c7fe818u   /* message: the seed is not usable, another is used */
#define QV_RNG_SEED_MAPPING 0x8c7fe819u    /* message: mapping the seed left the range */
#define QV_RNG_KEY_IGNORED 0x8c7fe81au     /* message: the key is ignored */
#define QV_RNG_KEY_NOT_VALID 0x8c7fe81bu   /* message: the key is not a whole number in range */
#define QV_RNG_KEY_TOO_LARGE 0x8c7fe81cu   /* message: the key exceeds the method's limit */
#define QV_RNG_ANNOUNCE 0x8c7fe828u        /* message: method and seed */
#define QV_RNG_ANNOUNCE_SEED 0x8c7fe829u   /* message: method and seed, decimal and hexadecimal */
#define QV_RNG_ANNOUNCE_KEY 0x8c7fe82au    /* message: method, seed and key */
#define QV_RNG_REGISTERED 0x8c7fe851u      /* note: an engine was registered */
#define QV_RNG_DESCRIBED 0x8c7fe852u       /* note: an engine's state size */
#define QV_RNG_BAD_COUNT 0x8c7fe8c8u       /* a configured count is not a whole number in range */
#define QV_RNG_UNKNOWN_KEYWORD 0x8c7fe8c9u /* a configured value is not one of its keywords */
#define QV_RNG_LIMIT_USED_UP 0x8c7fe8cau   /* a message limit is used up */
#define QV_PERM_LIMIT_NOTICE 0x8c7febe9u   /* later argument messages are suppressed */
#define QV_PERM_ARGUMENT_UNUSABLE 0x8c7fec07u
#define QV_PERM_FIRST_NOT_PERMUTABLE 0x8c7fec08u
#define QV_PERM_TYPE_DIFFERS 0x8c7fec09u
#define QV_PERM_LENGTH_DIFFERS 0x8c7fec0au
#define QV_PERM_KIND_DIFFERS 0x8c7fec0bu
#define QV_PERM_CANNOT_HOLD_LONGEST 0x8c7fec0cu

/* Store types of name_value_get / name_value_set. */
#define QV_TYPE_DOUBLE 2
#define QV_TYPE_INTEGER 3 /* signed 64-bit */
#define QV_TYPE_TEXT 4    /* UTF-16, size in bytes without terminator */
/* name_value_get with a null name and this type: *buffer receives the store's StoreRecord* (size 8).
   A host that keeps no such record answers any other status. */
#define QV_TYPE_STORE_RECORD 5

/* Severities of report() and levels of print(). */
#define QV_LEVEL_PLAIN 0
#define QV_LEVEL_TRACE 1 /* as a severity: information */
#define QV_LEVEL_NOTE 2
#define QV_LEVEL_WARNING 3
#define QV_LEVEL_ERROR 4

#define QV_ZERO_FILL 0x80000000u /* Pool::allocate flag: zero-filled block */

#define QV_SYSINFO_CLOCK 0x10800000u     /* n 16: two doubles, clock = first - second (seconds) */
#define QV_SYSINFO_HOST 0x10000000u      /* n 8: QvHostInformation */
#define QV_SYSINFO_PROCESSOR 0x10200000u /* n 16: QvProcessorQuery */

/* ---- Message service --------------------------------------------------------------------------- */

typedef struct MessageService MessageService;
struct MessageService {
  /* Formats into target; capacity and *length count characters. */
  QvStatus (*format)(MessageService* self, const QvChar16* format, int32_t zero, QvChar16* target,
                     int64_t capacity, int64_t* length, ...);
  /* Shows a text at a level (0 plain, 1 trace, 2 note, 3 warning, 4 error); length 0: NUL-terminated.
     The text is a format: the further arguments fill its conversions. */
  QvStatus (*print)(MessageService* self, int32_t level, const QvChar16* text, int64_t length, ...);
  /* Puts the catalogued text of code, arguments filled in, into buffer (capacity characters). */
  QvStatus (*compose)(MessageService* self, QvStatus code, QvChar16* buffer, int64_t capacity,
                      int64_t* length, ...);
  /* Shows the catalogued message of code at the given severity. */
  QvStatus (*report)(MessageService* self, int32_t severity, QvStatus code, ...);
};

/* ---- Pools, journals, locks ------------------------------------------------------------------ */

typedef struct Pool Pool;
struct Pool {
  void (*destroy)(Pool* self);
  void* (*allocate)(Pool* self, uint64_t size, uint32_t flags); /* null: no memory */
  void (*free)(Pool* self, void* block);
};

typedef struct Journal Journal;
struct Journal {
  void (*release)(Journal* self);
  void (*pre_close)(Journal* self, uint64_t x, uint64_t y, uint64_t z);
};

typedef struct HostLock HostLock;
struct HostLock {
  int32_t (*acquire)(HostLock* self, int32_t exclusive, int32_t wait); /* 0 when held */
  void (*release)(HostLock* self);
};

/* Request block of HostParent::open_journal. */
typedef struct JournalRequest {
  uint64_t reserved[2];
  uint32_t mode; /* 0x40000000 */
  uint32_t padding;
} JournalRequest;

/* Options block of HostParent::create_pool (24 bytes, zero for the module's pools). */
typedef struct PoolOptions {
  uint64_t reserved[3];
} PoolOptions;

/* The host object that creates the instance's pool and journal. */
typedef struct HostParent HostParent;
struct HostParent {
  Journal* (*open_journal)(HostParent* self, const JournalRequest* request, int64_t zero,
                           const QvChar16* name);
  Pool* (*create_pool)(HostParent* self, const PoolOptions* options, MessageService* messages,
                       const QvChar16* name);
};

/* ---- Host context ------------------------------------------------------------------------------- */

typedef struct TaskRecord {
  uint64_t reserved[7];
  uint64_t task_word; /* byte 56: a value that differs between tasks */
} TaskRecord;

typedef struct HostInformation {
  uint64_t reserved[5];
  uint64_t host_word; /* byte 40: a value that differs between hosts and processes */
  uint64_t more[2];
} HostInformation;

/* What system_info(QV_SYSINFO_PROCESSOR) points at. */
typedef struct ProcessorRecord {
  uint32_t invalid; /* 0 when the record is valid */
  uint8_t bytes[124];
} ProcessorRecord;
#define QV_PROCESSOR_RDRAND_BYTE 119 /* byte offset within ProcessorRecord */
#define QV_PROCESSOR_RDRAND_BIT 0x40

/* Reply buffer of system_info(QV_SYSINFO_PROCESSOR). */
typedef struct ProcessorQuery {
  uint8_t reserved[344];
  const ProcessorRecord* processor; /* byte 344 */
} ProcessorQuery;

typedef struct HostLocale HostLocale;
struct HostLocale {
  /* Turns the host's 8-bit encoding into UTF-16; sizes in bytes; *written in UTF-16 units. */
  QvStatus (*convert)(HostLocale* self, const char* source, int64_t source_bytes, QvChar16* target,
                      int64_t target_bytes, int64_t* written, int32_t zero);
};

typedef struct HostContext HostContext;
struct HostContext {
  const TaskRecord* (*current_task)(HostContext* self);
  uint8_t (*name_present)(HostContext* self, const QvChar16* name, int32_t length);
  /* *size: in, the buffer's capacity in bytes; out, the bytes stored. */
  QvStatus (*name_value_get)(HostContext* self, const QvChar16* name, int32_t length, int32_t type,
                             void* buffer, int64_t* size);
  QvStatus (*name_value_set)(HostContext* self, const QvChar16* name, int32_t length, int32_t one,
                             int32_t type, const void* value, int64_t size, int64_t zero1, int64_t zero2);
  MessageService* messages; /* may be null: nothing is reported */
  /* May be null: the module then uses its own simple upper-case table. */
  QvChar16 (*map_case)(HostContext* self, QvChar16 unit, int32_t to_upper);
  QvStatus (*system_info)(HostContext* self, int32_t n, void* buffer, uint32_t request);
  HostLocale* locale;
};

/* What name_value_get(QV_TYPE_STORE_RECORD) hands out; it lives as long as the store. The host adds 1
   to changes after every change of a value (set or erased) and of where values come from, and zeroes
   the record once, when it makes it. The module keeps the settings it read in the other words, each
   tagged with the count it read them at. Both sides read and write every word atomically. */
typedef struct StoreRecord {
  uint64_t changes;
  uint64_t settings[7];
} StoreRecord;

/* ---- Per-call records -------------------------------------------------------------------------- */

/* Message-limit record of a call context (20 bytes). */
typedef struct MessageLimits {
  uint32_t guard; /* 123456789 when valid */
  uint32_t shown_limit;
  uint32_t unused[2];
  int32_t remaining;
} MessageLimits;
#define QV_LIMITS_GUARD 123456789u

typedef struct CallContext {
  Pool* pool;            /* may be null */
  HostLock* lock;        /* may be null: nothing is counted */
  MessageLimits* limits; /* created by the module under the lock */
} CallContext;

/* Per-call-site data that the host keeps between calls at one place in a program. */
typedef struct ADDITIONAL_FNCPAR_DATA {
  uint32_t reserved0;
  uint32_t key_offset; /* byte 4: becomes the key offset of the site's stream */
  uint64_t reserved1;
  MessageService* messages; /* byte 16: the call site's message service, may be null */
  void* stream;             /* byte 24: the site's RngStream, created on the first call */
} ADDITIONAL_FNCPAR_DATA;

/* Type-byte bits of an argument entry. */
#define QV_ARG_UNUSABLE 0x04
#define QV_ARG_TYPE_MASK 0x3b
#define QV_ARG_NUMERIC 0x01
#define QV_ARG_NUMERIC_B 0x10
#define QV_ARG_NUMERIC_C 0x20
#define QV_ARG_FIXED_CHAR 0x02
#define QV_ARG_VARYING_CHAR 0x08

typedef struct ArgumentEntry {
  uint8_t type;
  uint8_t mark; /* set to 1 by the module to point at an argument it complains about */
  uint8_t reserved[6];
  void* value; /* double*, or CharValue* */
} ArgumentEntry;

typedef struct CharValue {
  uint64_t greatest_bytes; /* the greatest length the value may take, in bytes */
  uint64_t length;         /* current length, 16-bit units (bytes for the "#" routines) */
  void* chars;
  Pool* pool;         /* the value's own pool, for varying-length values */
  uint64_t allocated; /* allocated length, same unit as length */
  int32_t kind;
  int32_t reserved;
} CharValue;

typedef struct ArgumentBlock {
  ADDITIONAL_FNCPAR_DATA* reb;
  void* reserved;
  MessageLimits* limits; /* empty until the first check has created it */
  uint8_t mode;          /* 'x': exchange the argument entries themselves */
  uint8_t header_reserved[7];
  int32_t count; /* number of argument entries that follow */
  int32_t header_reserved2;
  ArgumentEntry entries[1]; /* entries[0] is argument 1; the host allocates count of them */
} ArgumentBlock;

typedef QvStatus (*RoutineEntry)(ArgumentBlock* arguments, double* result, CallContext* context);

/* ---- Records the module hands the host --------------------------------------------------------- */

/* The values of a routine's registration entry; what the host reads into them is its own affair. */
#define QV_ROUTINE_KIND_RANDPERM 1u
#define QV_ROUTINE_KIND_RANDPERK 2u
#define QV_REGISTRATION_SIGNATURE 0x42u
#define QV_REGISTRATION_FLAGS_A 0x80u
#define QV_REGISTRATION_FLAGS_B 0x60u
#define QV_RANDPERM_ARGUMENT_MASK 0x3fffffffu /* every argument */
#define QV_RANDPERK_ARGUMENT_MASK 0x3ffffff9u /* every argument but bits 1 and 2 */

typedef struct RegistrationEntry {
  const QvChar16* name;
  uint32_t zero0;
  uint32_t routine_kind; /* QV_ROUTINE_KIND_RANDPERM or QV_ROUTINE_KIND_RANDPERK */
  uint32_t signature;    /* QV_REGISTRATION_SIGNATURE */
  uint8_t dollar;        /* 1 for the "$" names */
  uint8_t flags_a;       /* QV_REGISTRATION_FLAGS_A */
  uint8_t flags_b;       /* QV_REGISTRATION_FLAGS_B */
  uint8_t zero1;
  uint32_t argument_mask; /* QV_RANDPERM_ARGUMENT_MASK or QV_RANDPERK_ARGUMENT_MASK */
  uint32_t zero2;
  uint64_t zero3;
} RegistrationEntry;

typedef struct VersionControlRecord {
  const char* product_build;    /* 0 */
  const char* build_tree;       /* 1 */
  const char* empty2;           /* 2 */
  int64_t build_time;           /* 3: seconds since 1970-01-01 00:00 UTC */
  const char* component1;       /* 4: "qvfnc" */
  const char* component1_build; /* 5 */
  const char* component2;       /* 6: "qvext" */
  const char* component2_build; /* 7 */
  const char* empty8;           /* 8 */
  const char* version_word;     /* 9: "version" */
  const char* separator;        /* 10: "::" */
  const char* empty11;          /* 11 */
  const char* hotfix_label;     /* 12: 96-byte field */
  const char* empty13;          /* 13 */
  const char* image_label;      /* 14: 96-byte field */
  const char* platform;         /* 15 */
  const char* build_date;       /* 16 */
  uint64_t zero[9];             /* 17-25 */
} VersionControlRecord;

typedef struct RoutineCatalogue {
  uint64_t routine_count; /* 8 */
  const RegistrationEntry* registrations;
  const RoutineEntry* routines;
  VersionControlRecord version;
} RoutineCatalogue;

typedef struct ExtensionInstance ExtensionInstance;
typedef int64_t (*InstanceVersionOp)(ExtensionInstance* instance, uint64_t* a, uint64_t* b, uint64_t* c);
typedef int64_t (*InstanceDestroyOp)(ExtensionInstance* instance, uint64_t x, uint64_t y, uint64_t z);

struct ExtensionInstance {
  uint64_t zero0[3];
  InstanceVersionOp instance_version;      /* word 3 */
  InstanceVersionOp instance_base_version; /* word 4 */
  HostParent* parent;                      /* word 5 */
  InstanceDestroyOp instance_destroy;      /* word 6 */
  uint64_t zero7[4];
  Pool* pool;             /* word 11: "qvu pool" */
  Journal* journal;       /* word 12: "qvfncwubit Jnl", may be null */
  uint64_t journal_close; /* word 13 */
  uint64_t zero14;
  const RoutineCatalogue* catalogue; /* word 15 */
};

/* ---- Entry points ------------------------------------------------------------------------------ */

typedef int64_t (*QvExtentFn)(HostContext* context);
typedef int64_t (*QvExtverFn)(HostContext* context, uint64_t* major, uint64_t* minor);
typedef int64_t (*QvVercn1Fn)(VersionControlRecord* out);
typedef ExtensionInstance* (*QvAleaFn)(HostParent* parent, MessageService* messages);

#define QV_INTERFACE_MAJOR 7
#define QV_INTERFACE_MINOR 1

/* ---- Layout checks ----------------------------------------------------------------------------- */

QV_STATIC_ASSERT(sizeof(void*) == 8, "the contract is for 64-bit platforms");
QV_STATIC_ASSERT(sizeof(QvChar16) == 2, "UTF-16 code units");
QV_STATIC_ASSERT(offsetof(TaskRecord, task_word) == 56, "task word");
QV_STATIC_ASSERT(offsetof(HostInformation, host_word) == 40, "host word");
QV_STATIC_ASSERT(offsetof(ProcessorQuery, processor) == 344, "processor record pointer");
QV_STATIC_ASSERT(QV_PROCESSOR_RDRAND_BYTE < sizeof(ProcessorRecord), "rdrand byte");
QV_STATIC_ASSERT(sizeof(JournalRequest) == 24, "journal request");
QV_STATIC_ASSERT(sizeof(PoolOptions) == 24, "pool options");
QV_STATIC_ASSERT(sizeof(MessageLimits) == 20, "message limits");
QV_STATIC_ASSERT(offsetof(MessageLimits, remaining) == 16, "remaining count");
QV_STATIC_ASSERT(offsetof(ADDITIONAL_FNCPAR_DATA, key_offset) == 4, "key offset word");
QV_STATIC_ASSERT(offsetof(ADDITIONAL_FNCPAR_DATA, messages) == 16, "call-site messages");
QV_STATIC_ASSERT(offsetof(ADDITIONAL_FNCPAR_DATA, stream) == 24, "call-site stream");
QV_STATIC_ASSERT(sizeof(ArgumentEntry) == 16, "argument entry");
QV_STATIC_ASSERT(offsetof(ArgumentEntry, mark) == 1, "error mark");
QV_STATIC_ASSERT(offsetof(ArgumentEntry, value) == 8, "value pointer");
QV_STATIC_ASSERT(offsetof(CharValue, length) == 8, "current length");
QV_STATIC_ASSERT(offsetof(CharValue, chars) == 16, "characters");
QV_STATIC_ASSERT(offsetof(CharValue, pool) == 24, "value pool");
QV_STATIC_ASSERT(offsetof(CharValue, allocated) == 32, "allocated length");
QV_STATIC_ASSERT(offsetof(CharValue, kind) == 40, "kind code");
QV_STATIC_ASSERT(offsetof(ArgumentBlock, reb) == 0, "reb");
QV_STATIC_ASSERT(offsetof(ArgumentBlock, limits) == 16, "limits");
QV_STATIC_ASSERT(offsetof(ArgumentBlock, mode) == 24, "mode byte");
QV_STATIC_ASSERT(offsetof(ArgumentBlock, count) == 32, "argument count");
QV_STATIC_ASSERT(offsetof(ArgumentBlock, entries) == 40, "first argument entry");
QV_STATIC_ASSERT(sizeof(RegistrationEntry) == 40, "registration entry");
QV_STATIC_ASSERT(offsetof(RegistrationEntry, routine_kind) == 12, "routine kind");
QV_STATIC_ASSERT(offsetof(RegistrationEntry, signature) == 16, "signature");
QV_STATIC_ASSERT(offsetof(RegistrationEntry, dollar) == 20, "dollar byte");
QV_STATIC_ASSERT(offsetof(RegistrationEntry, argument_mask) == 24, "argument mask");
QV_STATIC_ASSERT(sizeof(VersionControlRecord) == 208, "version-control record");
QV_STATIC_ASSERT(offsetof(VersionControlRecord, build_time) == 24, "build time word");
QV_STATIC_ASSERT(offsetof(VersionControlRecord, build_date) == 128, "build date word");
QV_STATIC_ASSERT(offsetof(VersionControlRecord, zero) == 136, "zero words");
QV_STATIC_ASSERT(offsetof(RoutineCatalogue, version) == 24, "inline version record");
QV_STATIC_ASSERT(sizeof(ExtensionInstance) == 128, "instance");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, instance_version) == 24, "word 3");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, instance_base_version) == 32, "word 4");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, parent) == 40, "word 5");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, instance_destroy) == 48, "word 6");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, pool) == 88, "word 11");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, journal) == 96, "word 12");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, journal_close) == 104, "word 13");
QV_STATIC_ASSERT(offsetof(ExtensionInstance, catalogue) == 120, "word 15");
QV_STATIC_ASSERT(sizeof(StoreRecord) == 64 && offsetof(StoreRecord, settings) == 8, "store record");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QVALEA_ABI_H */
