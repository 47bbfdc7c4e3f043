// Thin allocation wrappers and word-wise zeroing and copying. Callers test
// an allocation's result themselves and report their own message.
#pragma once
#include <cstddef>

void* util_malloc(size_t size);               // null on failure
void* util_realloc(void* p, size_t size);     // new allocation when p is null
void util_free(void* p);                      // nothing when p is null
void util_zero_words(void* p, int n);         // n 32-bit words to 0
void util_zero_doubles(void* p, int n);       // n 64-bit values to 0
// n 32-bit words from src to dst; overlapping ranges are copied correctly.
void util_copy_words(const void* src, int n, void* dst);
