// The 22 classic benchmarks of floating-point error analysis (FPBench's
// rigid-body, turbine, Doppler, Verhulst, predator-prey, jet-engine,
// carbon-gas, sine, square-root, Kepler, Himmelblau and B-spline formulas),
// written from their published definitions as the code computes them
// (temporaries inlined as the extraction inlines them, decimal literals as
// the doubles Python reads them as), each over its published input box.
// Shared by the rounding-error tests and the benchmark that sets their
// bounds beside the errors seen and Gappa's.
#pragma once

#include <string>
#include <vector>

#include "json/text.h"
#include "rounding_reference.h"

namespace quorlin::testing::classic_benchmarks {

using rounding_reference::constant;
using rounding_reference::node;

inline std::string var(const std::string& name) { return R"({"op":"FreeVariable","name":")" + name + "\"}"; }
// A literal no double holds, as Python reads it: the double and its text.
inline std::string decimal(const std::string& text) {
  return R"({"op":"Constant","value":)" + json::to_compact(json::Value(std::stod(text))) + R"(,"literal_text":")" +
         text + "\"}";
}
inline std::string add(const std::string& a, const std::string& b) { return node("Add", a, b); }
inline std::string sub(const std::string& a, const std::string& b) { return node("Subtract", a, b); }
inline std::string mul(const std::string& a, const std::string& b) { return node("Multiply", a, b); }
inline std::string dvd(const std::string& a, const std::string& b) { return node("Divide", a, b); }
inline std::string neg(const std::string& a) { return R"({"op":"Negate","args":[)" + a + "]}"; }

struct Variable {
  std::string name;
  double lower;
  double upper;
};

struct Formula {
  const char* name;
  std::string ir;
  std::vector<Variable> box;
};

inline std::vector<Formula> formulas() {
  const std::string x1 = var("x1"), x2 = var("x2"), x3 = var("x3");
  const std::vector<Variable> rigid = {{"x1", -15, 15}, {"x2", -15, 15}, {"x3", -15, 15}};
  // -x1*x2 - 2*x2*x3 - x1 - x3
  const std::string rigid1 = sub(sub(sub(mul(neg(x1), x2), mul(mul(constant("2"), x2), x3)), x1), x3);
  // 2*x1*x2*x3 + 3*x3*x3 - x2*x1*x2*x3 + 3*x3*x3 - x2
  const std::string rigid2 =
      sub(add(sub(add(mul(mul(mul(constant("2"), x1), x2), x3), mul(mul(constant("3"), x3), x3)),
                  mul(mul(mul(x2, x1), x2), x3)),
              mul(mul(constant("3"), x3), x3)),
          x2);
  const std::string v = var("v"), w = var("w"), r = var("r");
  const std::vector<Variable> turbine = {{"v", -4.5, -0.3}, {"w", 0.4, 0.9}, {"r", 3.8, 7.8}};
  const std::string wwrr = mul(mul(mul(w, w), r), r);
  // 3 + 2/(r*r) - 0.125*(3 - 2*v)*(w*w*r*r)/(1 - v) - 4.5
  const std::string turbine1 =
      sub(sub(add(constant("3"), dvd(constant("2"), mul(r, r))),
              dvd(mul(mul(constant("0.125"), sub(constant("3"), mul(constant("2"), v))), wwrr),
                  sub(constant("1"), v))),
          constant("4.5"));
  // 6*v - 0.5*v*(w*w*r*r)/(1 - v) - 2.5
  const std::string turbine2 =
      sub(sub(mul(constant("6"), v), dvd(mul(mul(constant("0.5"), v), wwrr), sub(constant("1"), v))),
          constant("2.5"));
  // 3 - 2/(r*r) - 0.125*(1 + 2*v)*(w*w*r*r)/(1 - v) - 0.5
  const std::string turbine3 =
      sub(sub(sub(constant("3"), dvd(constant("2"), mul(r, r))),
              dvd(mul(mul(constant("0.125"), add(constant("1"), mul(constant("2"), v))), wwrr),
                  sub(constant("1"), v))),
          constant("0.5"));
  const std::string u = var("u"), t = var("T");
  // t1 = 331.4 + 0.6*T; (-t1*v) / ((t1 + u)*(t1 + u))
  const std::string t1 = add(decimal("331.4"), mul(decimal("0.6"), t));
  const std::string doppler = dvd(mul(neg(t1), v), mul(add(t1, u), add(t1, u)));
  const std::string x = var("x");
  // r*x / (1 + x/K), r = 4, K = 1.11
  const std::string verhulst = dvd(mul(constant("4.0"), x), add(constant("1"), dvd(x, decimal("1.11"))));
  // r*x*x / (1 + (x/K)*(x/K))
  const std::string predator = dvd(mul(mul(constant("4.0"), x), x),
                                   add(constant("1"), mul(dvd(x, decimal("1.11")), dvd(x, decimal("1.11")))));
  // The jet engine, its temporaries inlined as the extraction inlines them.
  const std::string x1x1 = mul(x1, x1);
  const std::string tt = sub(add(mul(mul(constant("3"), x1), x1), mul(constant("2"), x2)), x1);
  const std::string ts = sub(sub(mul(mul(constant("3"), x1), x1), mul(constant("2"), x2)), x1);
  const std::string d = add(x1x1, constant("1"));
  const std::string s = dvd(tt, d);
  const std::string ss = dvd(ts, d);
  const std::string inner = add(mul(mul(mul(constant("2"), x1), s), sub(s, constant("3"))),
                                mul(x1x1, sub(mul(constant("4"), s), constant("6"))));
  const std::string jet =
      add(x1, add(add(add(add(mul(inner, d), mul(mul(mul(constant("3"), x1), x1), s)), mul(mul(x1, x1), x1)), x1),
                  mul(constant("3"), ss)));
  // (p + a*(n/v)*(n/v))*(v - n*b) - k*n*t with p = 3.5e7, a = 0.401,
  // b = 42.7e-6, t = 300, n = 1000, k = 1.3806503e-23.
  const std::string nv = dvd(constant("1000"), v);
  const std::string carbon =
      sub(mul(add(constant("35000000.0"), mul(mul(decimal("0.401"), nv), nv)),
              sub(v, mul(constant("1000"), decimal("42.7e-6")))),
          mul(mul(decimal("1.3806503e-23"), constant("1000")), constant("300")));
  // x - x^3/6 + x^5/120 - x^7/5040, as x*x*x and so on.
  auto product = [&](int count) {
    std::string out = x;
    for (int k = 1; k < count; ++k) out = mul(out, x);
    return out;
  };
  const std::string sine = sub(add(sub(x, dvd(product(3), constant("6.0"))), dvd(product(5), constant("120.0"))),
                               dvd(product(7), constant("5040.0")));
  // 1 + 0.5x - 0.125x*x + 0.0625x*x*x - 0.0390625x*x*x*x
  const std::string sqroot =
      sub(add(sub(add(constant("1.0"), mul(constant("0.5"), x)), mul(mul(constant("0.125"), x), x)),
              mul(mul(mul(constant("0.0625"), x), x), x)),
          mul(mul(mul(mul(constant("0.0390625"), x), x), x), x));
  const std::string x4 = var("x4"), x5 = var("x5"), x6 = var("x6");
  // x2*x5 + x3*x6 - x2*x3 - x5*x6 + x1*(-x1 + x2 + x3 - x4 + x5 + x6)
  const std::string kepler0 =
      add(sub(sub(add(mul(x2, x5), mul(x3, x6)), mul(x2, x3)), mul(x5, x6)),
          mul(x1, add(add(sub(add(add(neg(x1), x2), x3), x4), x5), x6)));
  // x1*x4*(-x1 + x2 + x3 - x4) + x2*(x1 - x2 + x3 + x4) + x3*(x1 + x2 - x3 + x4)
  //   - x2*x3*x4 - x1*x3 - x1*x2 - x4
  const std::string kepler1 =
      sub(sub(sub(sub(add(add(mul(mul(x1, x4), sub(add(add(neg(x1), x2), x3), x4)),
                              mul(x2, add(add(sub(x1, x2), x3), x4))),
                          mul(x3, add(sub(add(x1, x2), x3), x4))),
                      mul(mul(x2, x3), x4)),
                  mul(x1, x3)),
              mul(x1, x2)),
          x4);
  // x1*x4*(-x1 + x2 + x3 - x4 + x5 + x6) + x2*x5*(x1 - x2 + x3 + x4 - x5 + x6)
  //   + x3*x6*(x1 + x2 - x3 + x4 + x5 - x6) - x2*x3*x4 - x1*x3*x5 - x1*x2*x6 - x4*x5*x6
  const std::string kepler2 =
      sub(sub(sub(sub(add(add(mul(mul(x1, x4), add(add(sub(add(add(neg(x1), x2), x3), x4), x5), x6)),
                              mul(mul(x2, x5), add(sub(add(add(sub(x1, x2), x3), x4), x5), x6))),
                          mul(mul(x3, x6), sub(add(add(sub(add(x1, x2), x3), x4), x5), x6))),
                      mul(mul(x2, x3), x4)),
                  mul(mul(x1, x3), x5)),
              mul(mul(x1, x2), x6)),
          mul(mul(x4, x5), x6));
  // (x1*x1 + x2 - 11)*(x1*x1 + x2 - 11) + (x1 + x2*x2 - 7)*(x1 + x2*x2 - 7)
  const std::string h1 = sub(add(mul(x1, x1), x2), constant("11"));
  const std::string h2 = sub(add(x1, mul(x2, x2)), constant("7"));
  const std::string himmilbeau = add(mul(h1, h1), mul(h2, h2));
  const std::string bu = var("u");
  const std::string one_minus_u = sub(constant("1"), bu);
  // (1 - u)*(1 - u)*(1 - u) / 6.0
  const std::string bspline0 = dvd(mul(mul(one_minus_u, one_minus_u), one_minus_u), constant("6.0"));
  // (3*u*u*u - 6*u*u + 4) / 6.0
  const std::string bspline1 =
      dvd(add(sub(mul(mul(mul(constant("3"), bu), bu), bu), mul(mul(constant("6"), bu), bu)), constant("4")),
          constant("6.0"));
  // (-3*u*u*u + 3*u*u + 3*u + 1) / 6.0
  const std::string bspline2 =
      dvd(add(add(add(mul(mul(mul(constant("-3"), bu), bu), bu), mul(mul(constant("3"), bu), bu)),
                  mul(constant("3"), bu)),
              constant("1")),
          constant("6.0"));
  // -u*u*u / 6.0
  const std::string bspline3 = dvd(mul(mul(neg(bu), bu), bu), constant("6.0"));
  const std::vector<Variable> kepler_box = {{"x1", 4, 6.36}, {"x2", 4, 6.36}, {"x3", 4, 6.36},
                                            {"x4", 4, 6.36}, {"x5", 4, 6.36}, {"x6", 4, 6.36}};
  const std::vector<Variable> spline_box = {{"u", 0, 1}};
  return {
      {"rigidBody1", rigid1, rigid},
      {"rigidBody2", rigid2, rigid},
      {"turbine1", turbine1, turbine},
      {"turbine2", turbine2, turbine},
      {"turbine3", turbine3, turbine},
      {"doppler1", doppler, {{"u", -100, 100}, {"v", 20, 20000}, {"T", -30, 50}}},
      {"doppler2", doppler, {{"u", -125, 125}, {"v", 15, 25000}, {"T", -40, 60}}},
      {"doppler3", doppler, {{"u", -30, 120}, {"v", 320, 20300}, {"T", -50, 30}}},
      {"verhulst", verhulst, {{"x", 0.1, 0.3}}},
      {"predatorPrey", predator, {{"x", 0.1, 0.3}}},
      {"jetEngine", jet, {{"x1", -5, 5}, {"x2", -20, 5}}},
      {"carbonGas", carbon, {{"v", 0.1, 0.5}}},
      {"sine", sine, {{"x", -1.57079632679, 1.57079632679}}},
      {"sqroot", sqroot, {{"x", 0, 1}}},
      {"kepler0", kepler0, kepler_box},
      {"kepler1", kepler1, {kepler_box.begin(), kepler_box.begin() + 4}},
      {"kepler2", kepler2, kepler_box},
      {"himmilbeau", himmilbeau, {{"x1", -5, 5}, {"x2", -5, 5}}},
      {"bspline0", bspline0, spline_box},
      {"bspline1", bspline1, spline_box},
      {"bspline2", bspline2, spline_box},
      {"bspline3", bspline3, spline_box},
  };
}

}  // namespace quorlin::testing::classic_benchmarks
