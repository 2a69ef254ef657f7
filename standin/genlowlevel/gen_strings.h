/*
** gen_strings.h: helpers that the stand-in and the recording double share, beside
** the string operations of gen_strings.cpp. Not exported.
*/
#ifndef GEN_STRINGS_H
#define GEN_STRINGS_H

/* The text field of a catalogue key, the answer when there is no catalogue. */
const char *gen_key_text(const char *key);

/* Trims blanks at both ends of text in place and answers the length left. */
int gen_trim(char *text);

/* Called on entry to every shared operation with its name: nothing in the
** stand-in; the double counts calls with it. */
#ifdef GEN_COUNT_CALLS
void gen_count_call(const char *name);
#define GEN_ON_CALL(name) gen_count_call(name)
#else
#define GEN_ON_CALL(name) ((void)0)
#endif

#endif
