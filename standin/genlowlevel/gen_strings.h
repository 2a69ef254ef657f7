/*
** gen_strings.h: helpers that the stand-in and the recording double share, beside
** the string operations of gen_strings.cpp. Not exported.
*/
#ifndef GEN_STRINGS_H
#define GEN_STRINGS_H

/* The text field of a catalogue key, the answer when there is no catalogue. */
const char *gen_key_text(const char *key);

/* Called on entry to every shared operation: nothing in the stand-in; the double
** counts calls with it. */
#ifdef GEN_COUNT_CALLS
void gen_count_call(void);
#define GEN_ON_CALL() gen_count_call()
#else
#define GEN_ON_CALL() ((void)0)
#endif

#endif
