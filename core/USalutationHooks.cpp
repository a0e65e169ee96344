/*
 * Both hooks start empty; calling an empty one throws std::bad_function_call.
 */
#include "core/USalutationHooks.h"

TSalutationMenuHook SalutationMenuHook;
TSalutationLinesHook SalutationLinesHook;
