/* x halved k times, one recursion level per step, each level's value in
   its own frame when the function is reentrant. */
float half(float x, uint8_t k) {
  float h;
  if (k == 0) return x;
  h = x * 0.5f;
  return half(h, k - 1);
}
