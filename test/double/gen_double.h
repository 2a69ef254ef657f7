/*
** gen_double.h: control of the recording double of the low-level services.
**
** The double is a module of the same name as the stand-in, so that the SQL module
** binds it in the stand-in's place. It records every log line, error signal,
** status check, catalogue key, allocation, reallocation, duplicate and release,
** keeps the live blocks, answers the trace gate as told (counting the module names
** it is asked under), can place blocks back to back, and can fail the Nth
** memory call of chosen kinds by returning a chosen value of 1000 or less. A
** reallocation that succeeds always moves the block and overwrites the old one, so
** that no test passes by an allocator's luck in growing a block where it stands.
*/
#ifndef GEN_DOUBLE_H
#define GEN_DOUBLE_H

#include "gen_lowlevel.h"

#ifdef _WIN32
#define GDBL_API __declspec(dllexport)
#else
#define GDBL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What an event records. */
enum gdbl_what {
  GDBL_LOG,          /* kind, text (formatted) */
  GDBL_SIGNAL,       /* gen__err_sound */
  GDBL_STATUS_CHECK, /* file, line */
  GDBL_NLS,          /* text: the key */
  GDBL_MALLOC,       /* size, block (result), file, line */
  GDBL_REALLOC,      /* old_block, size, block (result), file, line */
  GDBL_DUP,          /* text (the source, or null), block (result), file, line */
  GDBL_FREE,         /* block, file, line */
  GDBL_NUM_WHAT
};

/* Masks of memory kinds: the calls that gdbl_fail_nth may fail and gdbl_memory_calls
** counts. */
#define GDBL_MEM_MALLOC (1u << GDBL_MALLOC)
#define GDBL_MEM_REALLOC (1u << GDBL_REALLOC)
#define GDBL_MEM_DUP (1u << GDBL_DUP)
#define GDBL_MEM_ANY (GDBL_MEM_MALLOC | GDBL_MEM_REALLOC | GDBL_MEM_DUP)

typedef struct gdbl_event {
  int what;         /* enum gdbl_what */
  const char *kind; /* log kind, else null */
  const char *text; /* log text, catalogue key, duplicated text; else null */
  const char *file; /* source position of memory calls and status checks */
  int line;
  ullong size;           /* bytes asked for */
  const void *block;     /* block returned, or released */
  const void *old_block; /* block passed to a reallocation */
  int flags;             /* flags of a memory call (allocation, reallocation, release) */
} gdbl_event;

/* Forgets all events and counters, frees the live blocks left by a previous test,
** sets the gate to true and cancels any failure. */
GDBL_API void gdbl_reset(void);

GDBL_API int gdbl_event_count(void);
GDBL_API const gdbl_event *gdbl_event_at(int index);

/* Calls of any gen__ function since the reset, the trace gate included. */
GDBL_API long gdbl_calls(void);
/* Questions asked of the trace gate since the reset. */
GDBL_API long gdbl_gate_calls(void);
/* Those of them asked under exactly this module name. */
GDBL_API long gdbl_gate_calls_under(const char *module);
/* Calls of the gen__ function of this name since the reset, e.g. "gen__str_strncpy". */
GDBL_API long gdbl_calls_of(const char *name);

/* From now on gen__str_trim trims as ever but answers length, as the services
** would for a text beyond the int range; the reset cancels it. */
GDBL_API void gdbl_answer_trim(int length);

/* The trace gate's answer from now on. */
GDBL_API void gdbl_set_gate(bool answer);

/* Fail the nth (1-based) memory call from now on among the kinds of the mask, by
** returning value (null, 1, ..., 1000): that one call only, the calls after it
** succeed, so a step that fails once and then grows again is seen. The count runs
** across all those kinds. nth 0 cancels. A failed reallocation leaves its block as
** it was. */
GDBL_API void gdbl_fail_nth(unsigned kinds, int nth, ullong value);
/* Memory calls of the kinds of the mask since the reset, failed ones included. */
GDBL_API int gdbl_memory_calls(unsigned kinds);

/* From now on each new block (allocation, reallocation, duplicate) begins exactly
** where the block made before it in this mode ends, carved from one area of the
** double's with no gap and no alignment beyond a byte: for the tests of a text that
** begins just past the end of another block. The reset ends the mode. */
GDBL_API void gdbl_place_adjacent(void);

GDBL_API int gdbl_live_blocks(void);
GDBL_API ullong gdbl_block_size(const void *block); /* 0 when not live */
/* Misuses seen: a release or reallocation of a block that is not live (or a release
** of null), a copy or bounded copy between overlapping ranges. Each also writes a
** line to standard error. */
GDBL_API int gdbl_misuses(void);

#ifdef __cplusplus
}
#endif

#endif /* GEN_DOUBLE_H */
