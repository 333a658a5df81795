/* A plug-in for qemu's user-mode emulators that counts each guest instruction
 * as it runs and, when the program ends, writes one line per instruction
 * that ran: its address, how often it ran, and its disassembly.
 *
 *   qemu-i386 -cpu max -plugin ./libinstruction-count.so,out=FILE PROGRAM ...
 *
 * Valgrind's 32-bit x86 has no AVX; qemu's has, so this counts the loops the
 * 32-bit DLL runs on processors with it (scripts/i386-count).
 *
 * The few declarations of qemu's plug-in interface this needs are below; the
 * emulator binary provides the functions. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
struct qemu_info_t;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_insn_exec_inline(struct qemu_plugin_insn* insn, enum qemu_plugin_op op, void* ptr,
                                                uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn* insn);
char* qemu_plugin_insn_disas(const struct qemu_plugin_insn* insn);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* One counter per instruction address, in an open-addressed table that
 * doubles as it fills. A block translated again adds to the same counter. */
struct Counter {
  uint64_t address;
  uint64_t count;
  char* text;
};

static struct Counter** table;
static size_t capacity;
static size_t used;
static char outPath[4096];

static size_t slotOf(struct Counter** t, size_t cap, uint64_t address) {
  size_t i = (size_t)((address * 0x9E3779B97F4A7C15ull) >> 20) & (cap - 1);
  while (t[i] != NULL && t[i]->address != address) i = (i + 1) & (cap - 1);
  return i;
}

static void grow(void) {
  const size_t cap = capacity ? capacity * 2 : 1 << 16;
  struct Counter** t = calloc(cap, sizeof *t);
  if (t == NULL) abort();
  for (size_t i = 0; i < capacity; ++i)
    if (table[i] != NULL) t[slotOf(t, cap, table[i]->address)] = table[i];
  free(table);
  table = t;
  capacity = cap;
}

static struct Counter* counterFor(const struct qemu_plugin_insn* insn) {
  const uint64_t address = qemu_plugin_insn_vaddr(insn);
  if ((used + 1) * 2 > capacity) grow();
  const size_t i = slotOf(table, capacity, address);
  if (table[i] == NULL) {
    struct Counter* c = calloc(1, sizeof *c);
    if (c == NULL) abort();
    c->address = address;
    c->text = qemu_plugin_insn_disas(insn);
    table[i] = c;
    ++used;
  }
  return table[i];
}

static void translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  for (size_t k = 0; k < n; ++k) {
    struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, k);
    qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &counterFor(insn)->count, 1);
  }
}

static void finished(qemu_plugin_id_t id, void* userdata) {
  (void)id;
  (void)userdata;
  FILE* f = fopen(outPath, "w");
  if (f == NULL) {
    perror(outPath);
    return;
  }
  for (size_t i = 0; i < capacity; ++i)
    if (table[i] != NULL && table[i]->count > 0)
      fprintf(f, "0x%llx %llu %s\n", (unsigned long long)table[i]->address, (unsigned long long)table[i]->count,
              table[i]->text ? table[i]->text : "?");
  fclose(f);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const struct qemu_info_t* info,
                                                               int argc, char** argv) {
  (void)info;
  for (int i = 0; i < argc; ++i)
    if (strncmp(argv[i], "out=", 4) == 0) snprintf(outPath, sizeof outPath, "%s", argv[i] + 4);
  if (outPath[0] == '\0') {
    fprintf(stderr, "instruction count: give out=FILE\n");
    return -1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
  qemu_plugin_register_atexit_cb(id, finished, NULL);
  return 0;
}
