// Test helpers for Variants and rtc functions: building Variants in guest
// memory, reading results back, calling host functions through thunks the way
// the game does (stack or register arguments), and catching fatal stops.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include "kit.h"
#include "vbrt/variant.h"

uint32_t kv_thunk(host_fn fn, const char* name = "test!fn");  // host thunk address for fn

// New 16-byte Variants in the small heap.
uint32_t kv_new();                                    // Empty
uint32_t kv_i2(int16_t x);
uint32_t kv_i4(int32_t x);
uint32_t kv_r4(float x);
uint32_t kv_r8(double x);
uint32_t kv_bool(bool b);
uint32_t kv_ui1(uint8_t x);
uint32_t kv_str(const char* utf8);                    // owns a new BSTR
uint32_t kv_null();
uint32_t kv_missing();                                // Error 0x80020004
uint32_t kv_raw(uint32_t type_word, uint64_t value);  // any type word (borrowed, by-reference ...)

uint32_t kv_type(uint32_t v);                         // type word
int32_t kv_int(uint32_t v);                           // I2/Bool (16 bits signed), I4 (32), UI1
double kv_dbl(uint32_t v);                            // R4 or R8 value
std::string kv_text(uint32_t v);                      // String value (UTF-8)

// Calls with register arguments (ecx, edx) and stack arguments.
uint32_t kv_call_reg(uint32_t thunk, uint32_t ecx, uint32_t edx, std::initializer_list<uint32_t> args = {},
                     int* removed = nullptr);

// Runs f as inside a game run; returns true when it stopped with a fatal error.
bool kv_fatal(const std::function<void()>& f);
