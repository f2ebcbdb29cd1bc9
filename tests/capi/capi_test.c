/* A C program on the C interface: one call of each module, one breach, the interrupt hook and the
 * interface tables. Compiled as C, so that the header is checked as C too. Exits non-zero on the
 * first check that fails. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lifecycle_core.h"

static int failures = 0;

#define CHECK(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                               \
    }                                                                           \
  } while (0)

static lifecycle_array doubles(const double* data, int64_t count) {
  lifecycle_array a;
  a.element_class = LIFECYCLE_DOUBLE;
  a.count = count;
  a.data = data;
  a.ndims = 0;
  a.dims = NULL;
  return a;
}

static lifecycle_array int32s(const int32_t* data, int64_t count) {
  lifecycle_array a = doubles(NULL, count);
  a.element_class = LIFECYCLE_INT32;
  a.data = data;
  return a;
}

static lifecycle_array empty_array(void) { return doubles(NULL, 0); }

/* The period problem of the modules' help example: 40 asset nodes, 200 choice points, 2 housing
 * states. */
enum { N_ASSET = 40, N_CHOICE = 200, N_HOUSING = 2 };
static double asset_grid[N_ASSET], choice_grid[N_CHOICE], housing_grid[N_HOUSING] = {1.0, 3.0};
static double continuation[N_ASSET * N_HOUSING], bracket_weight[N_CHOICE];
static int32_t bracket_index[N_CHOICE];
static const int64_t continuation_dims[2] = {N_ASSET, N_HOUSING};

static void make_problem(void) {
  int k, j;
  for (k = 0; k < N_ASSET; ++k) asset_grid[k] = 50.0 * k / (N_ASSET - 1);
  for (k = 0; k < N_CHOICE; ++k) {
    int32_t below = 0;
    choice_grid[k] = 50.0 * k / (N_CHOICE - 1);
    for (j = 0; j < N_ASSET; ++j) below += choice_grid[k] >= asset_grid[j];
    if (below > N_ASSET - 1) below = N_ASSET - 1;
    bracket_index[k] = below;
    bracket_weight[k] = (choice_grid[k] - asset_grid[below - 1]) / (asset_grid[below] - asset_grid[below - 1]);
  }
  for (j = 0; j < N_HOUSING; ++j)
    for (k = 0; k < N_ASSET; ++k) continuation[k + j * N_ASSET] = -20.0 / (1.0 + asset_grid[k] + 0.5 * j);
}

static const int32_t n_asset = N_ASSET, n_choice = N_CHOICE, n_housing = N_HOUSING, threshold = 60;
static const int32_t threshold_high = 80;
static const double income = 6, gross_return = 1.03, sigma = 2, log_consumption_scale = 0.1, outlay = 1.5;
static const double utility_scale = 1.2, alpha = 0.8, housing_shift = 0.5, moving_cost = 0.7, transfer = 2;
static const double band_transfer = 1, log_transfer_factor = -0.1;

/* The inputs of period_solve_plain in call order. */
static int plain_inputs(lifecycle_array* in) {
  in[0] = doubles(continuation, N_ASSET * N_HOUSING);
  in[0].ndims = 2;
  in[0].dims = continuation_dims;
  in[1] = doubles(asset_grid, N_ASSET);
  in[2] = doubles(choice_grid, N_CHOICE);
  in[3] = int32s(&n_asset, 1);
  in[4] = int32s(&n_choice, 1);
  in[5] = doubles(&income, 1);
  in[6] = doubles(&gross_return, 1);
  in[7] = doubles(&sigma, 1);
  in[8] = doubles(&log_consumption_scale, 1);
  in[9] = doubles(&outlay, 1);
  in[10] = doubles(&utility_scale, 1);
  in[11] = doubles(housing_grid, N_HOUSING);
  in[12] = int32s(&n_housing, 1);
  in[13] = doubles(&alpha, 1);
  in[14] = doubles(&housing_shift, 1);
  in[15] = doubles(&moving_cost, 1);
  in[16] = int32s(bracket_index, N_CHOICE);
  in[17] = doubles(bracket_weight, N_CHOICE);
  return 18;
}

/* The screened (tiered: with the band) solver's inputs in call order. */
static int transfer_inputs(lifecycle_array* in, int tiered) {
  int k = 0;
  in[k++] = doubles(continuation, N_ASSET * N_HOUSING);
  in[0].ndims = 2;
  in[0].dims = continuation_dims;
  in[k++] = doubles(asset_grid, N_ASSET);
  in[k++] = doubles(choice_grid, N_CHOICE);
  in[k++] = int32s(&threshold, 1);
  if (tiered) in[k++] = int32s(&threshold_high, 1);
  in[k++] = empty_array();
  in[k++] = int32s(&n_asset, 1);
  in[k++] = int32s(&n_choice, 1);
  in[k++] = doubles(&income, 1);
  in[k++] = doubles(&log_consumption_scale, 1);
  in[k++] = doubles(&gross_return, 1);
  in[k++] = doubles(&transfer, 1);
  if (tiered) in[k++] = doubles(&band_transfer, 1);
  in[k++] = doubles(&sigma, 1);
  in[k++] = doubles(&outlay, 1);
  in[k++] = doubles(&utility_scale, 1);
  in[k++] = doubles(housing_grid, N_HOUSING);
  in[k++] = int32s(&n_housing, 1);
  in[k++] = doubles(&alpha, 1);
  in[k++] = doubles(&housing_shift, 1);
  in[k++] = doubles(&moving_cost, 1);
  in[k++] = doubles(&log_transfer_factor, 1);
  in[k++] = int32s(bracket_index, N_CHOICE);
  in[k++] = doubles(bracket_weight, N_CHOICE);
  return k;
}

/* A solver's call: every output of continuation's dimensions, asset choices on the choice grid,
 * and the same bits on 4 threads. */
static void check_solver(const char* module, const lifecycle_array* in, int n, int n_outputs) {
  lifecycle_options options;
  lifecycle_result *one, *four;
  int k;
  memset(&options, 0, sizeof options);
  one = lifecycle_call(module, n, in, n_outputs, NULL);
  options.threads = 4;
  four = lifecycle_call(module, n, in, n_outputs, &options);
  CHECK(lifecycle_result_ok(one) && lifecycle_result_ok(four));
  CHECK(lifecycle_result_output_count(one) == n_outputs);
  for (k = 0; k < lifecycle_result_output_count(one); ++k) {
    CHECK(lifecycle_result_output_ndims(one, k) == 2);
    CHECK(lifecycle_result_output_dims(one, k)[0] == N_ASSET && lifecycle_result_output_dims(one, k)[1] == N_HOUSING);
    CHECK(memcmp(lifecycle_result_output_data(one, k), lifecycle_result_output_data(four, k),
                 sizeof(double) * N_ASSET * N_HOUSING) == 0);
  }
  if (lifecycle_result_ok(one)) {
    const double* value = lifecycle_result_output_data(one, 0);
    const double* next_assets = lifecycle_result_output_data(one, 1);
    for (k = 0; k < N_ASSET * N_HOUSING; ++k) {
      CHECK(isfinite(value[k]));
      CHECK(next_assets[k] >= 0.0 && next_assets[k] <= 50.0);
    }
  }
  lifecycle_result_free(one);
  lifecycle_result_free(four);
}

/* A small cohort: every array holds more than the call reads, ascending (so that the grids are),
 * draws and probabilities within [0, 1). */
enum { N_AGENTS = 5, N_PERIODS = 4, ARRAY_LENGTH = 512 };
static double values[ARRAY_LENGTH];
static const int32_t cohort_counts[9] = {N_AGENTS, N_PERIODS, 3 /* L */, 1 /* q */, 2 /* W */, 1 /* S */,
                                         2 /* nL */, 3 /* nA */, 2 /* nE */};
static const int32_t cohort_n_housing = 2;

/* The small cohort's inputs; 0 when the table is not there. */
static int cohort_inputs(lifecycle_array* in) {
  const lifecycle_module_interface* table = lifecycle_module("cohort_run");
  int k;
  for (k = 0; k < ARRAY_LENGTH; ++k) values[k] = (double)k / ARRAY_LENGTH;
  CHECK(table != NULL && table->n_inputs == 117);
  if (table == NULL) return 0;
  for (k = 0; k < 117; ++k) {
    const lifecycle_input_row* row = &table->inputs[k];
    if (strcmp(row->value_class, "int32") == 0)
      in[k] = int32s(k < 9 ? &cohort_counts[k] : &cohort_n_housing, 1);
    else if (strcmp(row->shape, "scalar") == 0)
      in[k] = doubles(&values[k], 1);
    else
      in[k] = doubles(values, ARRAY_LENGTH);
  }
  return 117;
}

static void check_cohort(void) {
  lifecycle_array in[117];
  lifecycle_options options;
  lifecycle_result* r;
  if (!cohort_inputs(in)) return;
  memset(&options, 0, sizeof options);
  options.panel = LIFECYCLE_PANEL_PACKED;
  r = lifecycle_call("cohort_run", 117, in, 2, &options);
  CHECK(lifecycle_result_ok(r));
  if (!lifecycle_result_ok(r)) fprintf(stderr, "%s: %s\n", lifecycle_result_error_identifier(r),
                                       lifecycle_result_error_message(r));
  CHECK(lifecycle_result_output_count(r) == 2);
  if (lifecycle_result_output_count(r) == 2) {
    const int64_t* dims = lifecycle_result_output_dims(r, 0);
    double* panel = lifecycle_result_take_output(r, 0);
    int i, t;
    CHECK(lifecycle_result_output_ndims(r, 0) == 3);
    CHECK(dims[0] == N_AGENTS && dims[1] == 15 && dims[2] == N_PERIODS);
    /* Variables 1 and 8 (agent number, period) in every period. */
    for (t = 0; t < N_PERIODS; ++t)
      for (i = 0; i < N_AGENTS; ++i) {
        CHECK(panel[(t * 15 + 0) * N_AGENTS + i] == i + 1);
        CHECK(panel[(t * 15 + 7) * N_AGENTS + i] == t + 1);
      }
    CHECK(lifecycle_result_take_output(r, 0) == NULL);
    lifecycle_free(panel);
    CHECK(lifecycle_result_output_count_of(r, 1) == 5);
  }
  lifecycle_result_free(r);
}

/* Run with "out-of-memory" in an address space too small for the full 1.4 GB panel: the call
 * fails with the MEX module's identifier and message instead of ending the process. */
static int check_out_of_memory(void) {
  lifecycle_array in[117];
  lifecycle_result* r;
  if (!cohort_inputs(in)) return 1;
  r = lifecycle_call("cohort_run", 117, in, 2, NULL);
  CHECK(strcmp(lifecycle_result_error_identifier(r), "cohort_run:outOfMemory") == 0);
  CHECK(strcmp(lifecycle_result_error_message(r),
               "not enough memory: failed to allocate 1404000000 bytes for output 1 at its fixed 65000 x 15 x 180 "
               "size; 'Panel', 'packed' returns it as N x 15 x T = 5 x 15 x 4 (2400 bytes)") == 0);
  lifecycle_result_free(r);
  return failures == 0 ? 0 : 1;
}

/* A warning comes with the result: a draw matrix whose size vector contradicts N x (periods) is
 * read as before and warned about, as the MEX module warns. */
static void check_warning(void) {
  lifecycle_array in[117];
  lifecycle_options options;
  lifecycle_result* r;
  static const int64_t transposed[2] = {4, ARRAY_LENGTH / 4};
  if (!cohort_inputs(in)) return;
  in[90].ndims = 2; /* input 91, survival_draw */
  in[90].dims = transposed;
  memset(&options, 0, sizeof options);
  options.panel = LIFECYCLE_PANEL_PACKED;
  r = lifecycle_call("cohort_run", 117, in, 2, &options);
  CHECK(lifecycle_result_ok(r));
  CHECK(lifecycle_result_warning_count(r) == 1);
  CHECK(strcmp(lifecycle_result_warning_identifier(r, 0), "cohort_run:shapeMismatch") == 0);
  CHECK(strncmp(lifecycle_result_warning_message(r, 0), "input 91 (survival_draw) is 4 x 128", 35) == 0);
  lifecycle_result_free(r);
}

static int always(void* context) {
  ++*(int*)context;
  return 1;
}

int main(int argc, char** argv) {
  lifecycle_array in[24];
  lifecycle_result* r;
  lifecycle_options options;
  int n, asked = 0;
  const double wrong_count = 40.0;

  if (argc > 1 && strcmp(argv[1], "out-of-memory") == 0) return check_out_of_memory();
  CHECK(strlen(lifecycle_version()) >= 5);
  CHECK(lifecycle_module_count() == 4);
  make_problem();

  n = plain_inputs(in);
  check_solver("period_solve_plain", in, n, 3);
  n = transfer_inputs(in, 0);
  check_solver("period_solve_screen", in, n, 4);
  n = transfer_inputs(in, 1);
  check_solver("period_solve_tiered", in, n, 4);
  check_cohort();
  check_warning();

  /* A breach: the MEX module's identifier and message, no outputs. */
  n = plain_inputs(in);
  in[3] = doubles(&wrong_count, 1);
  r = lifecycle_call("period_solve_plain", n, in, 3, NULL);
  CHECK(!lifecycle_result_ok(r));
  CHECK(strcmp(lifecycle_result_error_identifier(r), "period_solve_plain:badClass") == 0);
  CHECK(strcmp(lifecycle_result_error_message(r), "input 4 (n_asset) must be a real int32 scalar") == 0);
  CHECK(lifecycle_result_output_count(r) == 0);
  lifecycle_result_free(r);

  /* The interrupt hook: a callback that asks to stop ends the call. */
  n = plain_inputs(in);
  memset(&options, 0, sizeof options);
  options.interrupt_callback = always;
  options.interrupt_context = &asked;
  r = lifecycle_call("period_solve_plain", n, in, 3, &options);
  CHECK(strcmp(lifecycle_result_error_identifier(r), "period_solve_plain:interrupted") == 0);
  CHECK(asked >= 1);
  lifecycle_result_free(r);

  r = lifecycle_call("period_solve_flat", 0, NULL, 1, NULL);
  CHECK(strcmp(lifecycle_result_error_identifier(r), "lifecycle:unknownModule") == 0);
  lifecycle_result_free(r);

  CHECK(strcmp(lifecycle_module("period_solve_screen")->inputs[4].name, "unused_5") == 0);
  CHECK(lifecycle_module("period_solve_screen")->inputs[4].read == 0);
  CHECK(lifecycle_module("period_solve_plain")->n_outputs == 3);
  CHECK(lifecycle_module("nothing") == NULL);

  if (failures == 0) printf("all checks passed\n");
  return failures == 0 ? 0 : 1;
}
