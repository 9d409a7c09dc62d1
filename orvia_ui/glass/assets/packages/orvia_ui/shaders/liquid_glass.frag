#version 120
// The liquid glass pane. Sampler 0: the blurred backdrop capture (premultiplied). Floats, by
// index: 0-1 capture size in texels; 2-3 minus the pane's top-left; 4-5 ones; 6-13 sampling of
// the capture (origin, texel size, clamp rectangle); 14 one device pixel in pane units; 15 blur
// in texels; 16-24 the hazy capture and its amount; 25-28 veil; 29-30 pane size; 31 bezel;
// 32 blur; 33-36 corner radii; 37-84 corner curves; 85 refraction; 86 saturation;
// 87 brightness; 88-91 tint; 92 highlight; 93 rim width; 94 lens depth; 95-97 glow origin and
// strength; 98 tone; 99-100 glow radius and spread; 101 shade; 102-103 lens reach and blur;
// 104-106 sheen; 107 second shade; 108 outline kind; 109-172 outline profile; 173-212 rim
// shine; 213-280 goo.
uniform sampler2D uCapture;
uniform float uFloats[281];

float U(int i) { return uFloats[i]; }

float crossOf(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

// Distance of P (x along the edge from its middle, y towards the edge, both from the centre
// of the octant's square of half side a) to the octant's outline: the arc where P lies in the
// arc's sector (between the joint and the diagonal, seen from the arc's centre), else the
// superellipse |x|^n + |y|^n = a^n.
float octantDistance(vec2 P, float n, vec2 joint, float radius, vec2 centre, float a, float b) {
  float d = a - b * 0.2928932188134524;
  vec2 v1 = joint - centre, v2 = vec2(d) - centre, w = P - centre;
  float turn = crossOf(v1, v2);
  if (crossOf(v1, w) * turn >= 0.0 && crossOf(w, v2) * turn >= 0.0) return length(w) - radius;
  vec2 q = max(abs(P) / a, vec2(1e-6));
  return pow(pow(q.x, n) + pow(q.y, n), 1.0 / n) * a - a;
}

float edgeDistance(vec2 p) {
  float w = U(29), h = U(30);
  float hw = w * 0.5, hh = h * 0.5;
  bool right = p.x >= hw;
  bool bottom = p.y >= hh;
  int corner = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
  float r = U(33 + corner);
  float u = abs(p.x - hw), v = abs(p.y - hh);
  if (r <= 0.001) {
    vec2 d = vec2(u - hw, v - hh);
    return length(max(d, vec2(0.0))) + min(max(d.x, d.y), 0.0);
  }
  int base = 37 + 12 * corner;
  if (u - hw <= v - hh) {
    return octantDistance(vec2(u, v - (hh - hw)), U(base), vec2(U(base + 1), U(base + 2)), U(base + 3),
                          vec2(U(base + 8), U(base + 9)), hw, r);
  }
  return octantDistance(vec2(v, u - (hw - hh)), U(base + 4), vec2(U(base + 5), U(base + 6)), U(base + 7),
                        vec2(U(base + 10), U(base + 11)), hh, r);
}

void main() {
  float px = U(14);
  vec2 p = vec2(gl_FragCoord.x * px, U(30) - gl_FragCoord.y * px);
  float bezel = max(U(31), 1e-3);
  // Far inside (beyond every corner and the bezel) nothing bends: skip the edge geometry.
  float reach = max(max(max(U(33), U(34)), max(U(35), U(36))), bezel) + 1.0;
  vec2 inner = abs(p - vec2(U(29), U(30)) * 0.5) - (vec2(U(29), U(30)) * 0.5 - vec2(reach));
  bool deep = inner.x < 0.0 && inner.y < 0.0;
  float depth = deep ? min(-inner.x, -inner.y) + reach : -edgeDistance(p);
  vec2 q = p;
  if (depth < bezel) {
    float e = 0.5;
    vec2 g = vec2(edgeDistance(p + vec2(e, 0.0)) - edgeDistance(p - vec2(e, 0.0)),
                  edgeDistance(p + vec2(0.0, e)) - edgeDistance(p - vec2(0.0, e)));
    float len = length(g);
    vec2 normal = len > 0.0 ? g / len : vec2(0.0);
    float k = 1.0 - max(depth, 0.0) / bezel;
    q = p - normal * (U(85) * 0.25 * k * k);
  }
  vec2 texel = (q - vec2(U(6), U(7))) / vec2(U(8), U(9));
  texel = clamp(texel, vec2(U(10), U(11)), vec2(U(12), U(13)));
  vec4 c = texture2D(uCapture, texel / vec2(U(0), U(1)));
  float s = U(86), b = U(87);
  vec3 lum = vec3(0.2126, 0.7152, 0.0722) * b * (1.0 - s);
  vec3 rgb = vec3(dot(lum, c.rgb) + s * b * c.r, dot(lum, c.rgb) + s * b * c.g, dot(lum, c.rgb) + s * b * c.b);
  c = vec4(clamp(rgb, vec3(0.0), vec3(c.a)), c.a);
  vec4 veil = vec4(U(25), U(26), U(27), U(28));
  c = c * (1.0 - veil.a) + vec4(veil.rgb * veil.a, veil.a);
  vec4 tint = vec4(U(88), U(89), U(90), U(91));
  c = c * (1.0 - tint.a) + vec4(tint.rgb * tint.a, tint.a);
  float rim = U(93);
  if (depth < rim && U(92) > 0.0) {
    float t = clamp((p.x / U(29) + p.y / U(30)) * 0.5, 0.0, 1.0);
    float lit = t < 0.5 ? mix(1.0, 0.15, t * 2.0) : mix(0.15, 0.5, t * 2.0 - 1.0);
    float a = U(92) * lit;
    c = c * (1.0 - a) + vec4(a);
  }
  gl_FragColor = c;
}
