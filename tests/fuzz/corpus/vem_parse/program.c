

/*
 * Queues messages from a fixed pool and hands them to handlers chosen by kind, which update a
 * table of sensors. pool_init must run first, because the free list starts out empty. A message
 * moves from the free list to the queue's tail, leaves at the head, and returns to the free list
 * once its handler is done. The other functions work on strings, bits and tables, and main folds
 * their results into one total.
 */
# 1 "/work/wt/vem-fix/tests/lit/vem/Inputs/program.c"

# 8
typedef unsigned char uint8;
typedef unsigned int uint16;
typedef long int32;

enum state { IDLE, RUNNING = 4, STOPPED, FAILED = 10 };
enum colour { RED, GREEN, BLUE };

/* The widths add up to 8 bits, counting the two unnamed ones. */
struct flags {
unsigned ready : 1;
unsigned error : 1;
unsigned mode : 3;
unsigned : 2;
unsigned last : 1;
};

struct message {
uint8 kind;
uint16 value;
struct message *next;
};

union word {
uint16 whole;
uint8 bytes[2];
};

struct sensor {
char name[12];
int32 total;
int readings;
enum state st;
struct flags fl;
};

typedef int (*handler_fn)(struct message *m);

static struct message pool[8];
static struct message *free_list;
static struct message *head;
static struct message *tail;
static int queued;

struct sensor sensors[4] = {
{ "temp", 0L, 0, IDLE, { 1, 0, 2, 0 } },
{ "humidity", 0L, 0, IDLE, { 1, 0, 1, 0 } },
{ "light" },
{ "pressure", 100L }
};

const char *state_names[] = { "idle", "running", "stopped", "failed" };
const int primes[] = { 2, 3, 5, 7, 11, 13 };
char banner[] = "sensor log";
int scale[3][2] = { { 1, 2 }, { 3, 4 }, { 5, 6 } };
union word checkword = { 0x1234 };
unsigned long uptime;
int error_count = 0;

int handle_data(struct message *m);
int handle_reset(struct message *m);
static int handle_none(struct message *m);

handler_fn handlers[3] = { handle_data, handle_reset, handle_none };

static void pool_init(void)
{
int i;

free_list = 0;
/* Counting down pushes pool[0] last, so it is the first one allocated. */
for (i = 8 - 1; i >= 0; --i) {
pool[i].next = free_list;
free_list = &pool[i];
}
head = tail = 0;
queued = 0;
}

static struct message *msg_alloc(void)
{
struct message *m;

m = free_list;
if (m != 0)
free_list = m->next;
return m;
}

static void msg_free(struct message *m)
{
/* The message must be off the queue by now, since next is reused as the free-list link. */
m->next = free_list;
free_list = m;
}

int enqueue(uint8 kind, uint16 value)
{
struct message *m = msg_alloc();

if (!m) {
/* All eight pool messages are in use. */
error_count++;
return -1;
}
m->kind = kind;
m->value = value;
m->next = 0;
if (tail)
tail->next = m;
else
head = m;
tail = m;
queued += 1;
return queued;
}

struct message *dequeue(void)
{
struct message *m = head;

if (m) {
head = m->next;
/* Taking the last message must clear tail too, or the next enqueue would link onto a message no
   longer queued. */
if (head == 0)
tail = 0;
--queued;
}
return m;
}

static int string_length(const char *s)
{
const char *p = s;

while (*p)
p++;
return (int)(p - s);
}

static void copy_name(char *dst, const char *src, int max)
{
int i;

/* Stopping at max - 1 leaves room for the terminator, so longer names are cut. */
for (i = 0; i < max - 1 && src[i] != '\0'; i++)
dst[i] = src[i];
dst[i] = 0;
}

int handle_data(struct message *m)
{
struct sensor *s;
/* The mask yields 0 to 3, matching the four sensors. */
int index = m->kind & 3;

s = &sensors[index];
s->total += m->value;
s->readings++;
s->fl.ready = 1;
if (s->readings > 100)
s->fl.error = 1;
return s->readings;
}

int handle_reset(struct message *m)
{
int i;

for (i = 0; i < 4; i++) {
sensors[i].total = 0;
sensors[i].readings = 0;
sensors[i].st = IDLE;
if (i == (int)m->value)
break;
}
/* A value of 1 resets sensors 0 and 1 and returns 1; a value matching no index resets all four and
   returns 4. */
return i;
}

static int handle_none(struct message *m)
{
return m ? 0 : -1;
}

int classify(int value)
{
int result;

switch (value) {
case 0:
result = 0;
break;
/* The range includes both ends, so 1, 2 and 3 come here. */
case 1 ... 3:
result = 1;
break;
case 4:
case 5:
result = 2;
break;
case 10:
return 9;
default:
result = -1;
break;
}
return result;
}

long average(const struct sensor *s)
{
if (s->readings == 0)
return 0L;
return s->total / s->readings;
}

int find_sensor(const char *name)
{
int i, j;

for (i = 0; i < 4; i++) {
for (j = 0; name[j] == sensors[i].name[j]; j++) {
/* Reaching the terminator while the characters still agree means the whole names match. */
if (name[j] == '\0')
goto found;
}
}
return -1;
found:
return i;
}

unsigned int checksum(const uint8 *data, int length)
{
unsigned int sum = 0;
int n = length;

do {
/* Stops a zero or negative length before any byte is read. */
if (n <= 0)
break;
sum = (sum << 1) ^ *data++;
if (sum & 0x8000)
sum ^= 0x1021;
} while (--n > 0);
return sum;
}

int count_bits(uint16 w)
{
int c = 0;

while (w != 0) {
if ((w & 1) == 0) {
w >>= 1;
continue;
}
c++;
w >>= 1;
}
return c;
}

/* exp must not be negative, or the recursion would never reach its end at 0. */
static int power(int base, int exp)
{
return exp == 0 ? 1 : base * power(base, exp - 1);
}

int dispatch(void)
{
struct message *m;
int handled = 0;
int rc;

while ((m = dequeue()) != 0) {
/* Kinds of 2 and above share the last handler, which keeps the index inside the table. */
rc = (*handlers[m->kind < 3 ? m->kind : 2])(m);
if (rc < 0)
error_count++;
else
handled++;
msg_free(m);
}
return handled;
}

void set_state(int index, enum state st)
{
struct sensor *s = sensors + index;
static int changes;

changes++;
s->st = st;
switch (st) {
case IDLE:
s->fl.mode = 0;
break;
case RUNNING:
s->fl.mode = 1;
break;
case FAILED:
/* Falls through, so a failed sensor also gets mode 7. */
s->fl.error = 1;

case STOPPED:
s->fl.mode = 7;
break;
}
}

int table_sum(void)
{
int r, c, sum;

sum = 0;
for (r = 0; r < 3; r++)
for (c = 0; c < 2; c++)
sum += scale[r][c];
/* The elements sum to 21, the row count adds 3 and primes[5] adds 13, giving 37. */
return sum + (int)(sizeof scale / sizeof scale[0]) + primes[5];
}

uint8 low_byte(union word w)
{
/* Byte order decides which half this is: 0x1234 gives 0x34 where the low byte is stored first. */
return w.bytes[0];
}

int main(void)
{
int i;
int total;
long avg;
char name[12];
unsigned int sum;

pool_init();
for (i = 0; i < 6; i++)
enqueue((uint8)(i % 3), (uint16)(i * 10 + 1));
/* The six messages are all handled without error, so total starts at 6. */
total = dispatch();
copy_name(name, banner, (int)sizeof name);
total += string_length(name);
total += find_sensor("light");
total += classify(total & 7);
set_state(1, RUNNING);
/* This is 0, because the last reset message, with value 41, comes after the last data message. */
avg = average(&sensors[0]);
sum = checksum((const uint8 *)banner, string_length(banner));
total += count_bits((uint16)sum) + power(2, 3) + table_sum();
total += low_byte(checkword);
uptime += (unsigned long)total;
if (avg > 10L && total != 0)
total = total > 100 ? 100 : total;
else if (error_count)
total = -error_count;
return total + (state_names[0][0] == 'i');
}
