/* Provokes messages from a bad #if, an extra macro argument and #error lines. */
int first;
#if 'ab' + 1 / 0
#endif
#define M(x) x
M(1,2)
#info note M
	#error	tabbed
                                                                                #far
#error one
#error two
