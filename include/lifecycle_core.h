/* The C interface of lifecycle-core: the four modules (period_solve_plain, period_solve_screen,
 * period_solve_tiered, cohort_run) callable from any language that calls C, with the same inputs,
 * the same checks, the same results and the same error identifiers and messages as the MEX
 * modules. See docs/python.md for the Python package built on it, and docs/<module>.md for each
 * module's inputs and outputs.
 *
 * A call passes the module's inputs in its call order as array descriptors (class, element count,
 * dimensions, data, read column-major as in MATLAB), optionally followed by name-value pairs
 * ('Threads', n, ...) as text and double descriptors, plus the options below. The library
 * allocates the outputs; the caller reads them through the result and frees it with
 * lifecycle_result_free. Nothing is printed, no C++ exception leaves the library, and a failure
 * (a breach of the calling contract, an interrupt, memory that could not be allocated) is a
 * result with an identifier "module:reason" and a message. Calls from several threads at once are
 * safe. */
#ifndef LIFECYCLE_CORE_H
#define LIFECYCLE_CORE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(LIFECYCLE_CORE_BUILDING)
#define LIFECYCLE_API __declspec(dllexport)
#else
#define LIFECYCLE_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define LIFECYCLE_API __attribute__((visibility("default")))
#else
#define LIFECYCLE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, "major.minor.patch". */
LIFECYCLE_API const char* lifecycle_version(void);

/* The class of an input array. */
enum lifecycle_class {
  LIFECYCLE_OTHER = 0,  /* any other class: a breach wherever the module reads the input */
  LIFECYCLE_DOUBLE = 1, /* real double, data points at count doubles */
  LIFECYCLE_INT32 = 2,  /* real int32, data points at count int32_t */
  LIFECYCLE_TEXT = 3    /* characters (an option name or value), data points at count chars */
};

/* One input array. dims may be null (ndims 0): the array is then a count x 1 column. */
typedef struct lifecycle_array {
  int element_class; /* enum lifecycle_class */
  int64_t count;     /* elements */
  const void* data;  /* the first element; may be null when count is 0 */
  int ndims;
  const int64_t* dims;
} lifecycle_array;

/* Panel (output 1 of cohort_run) at its fixed 65000 x 15 x 180 size or exactly N x 15 x T. */
enum lifecycle_panel { LIFECYCLE_PANEL_DEFAULT = 0, LIFECYCLE_PANEL_FULL = 1, LIFECYCLE_PANEL_PACKED = 2 };

/* The options of a call. Zero-initialised options are a call without any: threads and slices 0
 * mean not given (1), panel LIFECYCLE_PANEL_DEFAULT is the module's default ('full'). Given ones
 * are checked as the name-value pairs 'Threads', 'Slices' and 'Panel' are.
 *
 * The interrupt hook: while the call runs, its calling thread asks between pieces of work whether
 * the call is to stop, as the MEX modules ask the host whether Ctrl-C was pressed: it stops when
 * *interrupt_flag is non-zero (written by any thread; read atomically) or interrupt_callback
 * returns non-zero (called on the calling thread only). A stopped call fails with
 * "module:interrupted" and no outputs. */
typedef struct lifecycle_options {
  int64_t threads;
  int64_t slices;
  int panel; /* enum lifecycle_panel */
  int* interrupt_flag;
  int (*interrupt_callback)(void* context);
  void* interrupt_context;
} lifecycle_options;

/* The outcome of a call: its outputs and warnings, or its failure. */
typedef struct lifecycle_result lifecycle_result;

/* Calls the module of that name with n_inputs inputs; requested_outputs is the number of outputs
 * the caller asks for, as nargout (0 counts as 1; more than the module has is the breach
 * "module:nlhs"). options may be null. Always returns a result (also for an unknown module or
 * when memory runs out), which the caller frees. */
LIFECYCLE_API lifecycle_result* lifecycle_call(const char* module, int n_inputs, const lifecycle_array* inputs,
                                               int requested_outputs, const lifecycle_options* options);

/* 1 when the call succeeded, 0 when it failed. */
LIFECYCLE_API int lifecycle_result_ok(const lifecycle_result* result);
/* The failure's identifier ("period_solve_plain:badClass") and message; "" after a success. */
LIFECYCLE_API const char* lifecycle_result_error_identifier(const lifecycle_result* result);
LIFECYCLE_API const char* lifecycle_result_error_message(const lifecycle_result* result);

/* The outputs of a successful call (the requested ones, at least 1): real doubles, column-major,
 * owned by the result. */
LIFECYCLE_API int lifecycle_result_output_count(const lifecycle_result* result);
LIFECYCLE_API const double* lifecycle_result_output_data(const lifecycle_result* result, int k);
LIFECYCLE_API int64_t lifecycle_result_output_count_of(const lifecycle_result* result, int k);
LIFECYCLE_API int lifecycle_result_output_ndims(const lifecycle_result* result, int k);
LIFECYCLE_API const int64_t* lifecycle_result_output_dims(const lifecycle_result* result, int k);
/* Hands output k's storage to the caller, who frees it with lifecycle_free; the result keeps no
 * pointer to it. Null when already taken or k is out of range. */
LIFECYCLE_API double* lifecycle_result_take_output(lifecycle_result* result, int k);

/* The warnings of a successful call, each an identifier ("cohort_run:...") and a message, as the
 * MEX module issues them. */
LIFECYCLE_API int lifecycle_result_warning_count(const lifecycle_result* result);
LIFECYCLE_API const char* lifecycle_result_warning_identifier(const lifecycle_result* result, int k);
LIFECYCLE_API const char* lifecycle_result_warning_message(const lifecycle_result* result, int k);

/* Frees a result and the outputs not taken from it; null is allowed. */
LIFECYCLE_API void lifecycle_result_free(lifecycle_result* result);
/* Frees an output taken with lifecycle_result_take_output; null is allowed. */
LIFECYCLE_API void lifecycle_free(double* output);

/* Ends the threads the library keeps parked between calls (they start again when needed). For a
 * host that unloads the library; no call may be running. */
LIFECYCLE_API void lifecycle_shut_down_threads(void);

/* exp with the bits of glibc's FMA exp on every platform, element by element: y[i] = exp(x[i]).
 * x and y may be the same array. */
LIFECYCLE_API void lifecycle_exact_exp(const double* x, double* y, int64_t n);

/* The interface tables: each module's inputs, outputs, options and errors with their names and
 * help texts, as help and the reference pages show them. All strings are static. */
typedef struct lifecycle_input_row {
  int number;              /* 1-based position in the call */
  const char* name;
  const char* value_class; /* "int32" or "double" */
  const char* shape;       /* the shape rule, e.g. "n_asset x n_housing (x K with 'Slices', K)" */
  const char* reads;       /* how far a call reads it */
  const char* group;       /* the heading help lists it under */
  const char* meaning;
  int read;                /* 0: passed for its place in the list, never looked at */
} lifecycle_input_row;

typedef struct lifecycle_output_row {
  int number;
  const char* name;
  const char* shape;
  const char* meaning;
} lifecycle_output_row;

typedef struct lifecycle_option_row {
  const char* name;
  const char* values;
  const char* meaning;
} lifecycle_option_row;

typedef struct lifecycle_error_row {
  const char* reason; /* the identifier is "module:reason" */
  const char* meaning;
} lifecycle_error_row;

typedef struct lifecycle_module_interface {
  const char* name;
  const char* summary; /* the line help prints first */
  const char* example; /* a few lines of MATLAB code */
  int n_inputs;
  const lifecycle_input_row* inputs;
  int n_outputs;
  const lifecycle_output_row* outputs;
  int n_options;
  const lifecycle_option_row* options;
  int n_errors;
  const lifecycle_error_row* errors;
  int n_groups; /* the input headings in the order help lists them */
  const char* const* groups;
} lifecycle_module_interface;

/* The modules, numbered 0 .. lifecycle_module_count() - 1, and a module's table by number or
 * name (null when there is none). */
LIFECYCLE_API int lifecycle_module_count(void);
LIFECYCLE_API const lifecycle_module_interface* lifecycle_module_at(int k);
LIFECYCLE_API const lifecycle_module_interface* lifecycle_module(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* LIFECYCLE_CORE_H */
