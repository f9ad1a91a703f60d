// The screens' tests share the kit of the special-effect tests.
#include "../specials/specials_kit.cpp"
