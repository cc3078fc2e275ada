// The NIST Statistical Reference Datasets for nonlinear regression, fitted through the
// window's own command (Math > Fit > User formula with its answer) from both of NIST's
// starting points: every parameter to at least six correct digits (the log relative error,
// LRE; the fewest measured is 6.5), the standard deviations to two and the residual sum of
// squares to four.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "ScriptedServices.h"
#include "app/CommandTable.h"
#include "app/PlotWindow.h"

using namespace torven;

namespace {

const std::string kNist = std::string(TORVEN_SOURCE_DIR) + "/tests/data/nist/";

// What a NIST file certifies, and its starting points.
struct Certified {
  std::vector<double> start1, start2, values, deviations;
  double residualSumOfSquares = 0;
};

Certified ReadCertified(const std::string& path) {
  Certified c;
  std::ifstream in(path);
  const std::regex parameter(R"(^\s*b\d+\s*=\s*(\S+)\s+(\S+)\s+(\S+)\s+(\S+))");
  const std::regex rss(R"(^Residual Sum of Squares:\s*(\S+))");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, parameter)) {
      c.start1.push_back(std::stod(m[1]));
      c.start2.push_back(std::stod(m[2]));
      c.values.push_back(std::stod(m[3]));
      c.deviations.push_back(std::stod(m[4]));
    } else if (std::regex_search(line, m, rss)) {
      c.residualSumOfSquares = std::stod(m[1]);
    }
  }
  return c;
}

// Digits of got that agree with want.
double Lre(double got, double want) {
  if (got == want) return 15;
  return std::min(15.0, -std::log10(std::fabs(got - want) / std::fabs(want)));
}

std::string Join(const std::vector<double>& values) {
  std::string text;
  for (double v : values) {
    char number[40];
    std::snprintf(number, sizeof number, "%s%.17g", text.empty() ? "" : ",", v);
    text += number;
  }
  return text;
}

}  // namespace

TEST(NistFit, EveryParameterToFourDigitsFromBothStarts) {
  // NIST's models, b1, b2, … written as A, B, … (a formula's parameters in that order).
  const struct {
    const char* file;
    const char* formula;
  } sets[] = {
      {"Misra1a", "Y=A*(1-exp(-B*X))"},
      {"Chwirut2", "Y=exp(-A*X)/(B+C*X)"},
      {"DanWood", "Y=A*X^B"},
      {"Gauss1", "Y=A*exp(-B*X)+C*exp(-(X-D)^2/E^2)+F*exp(-(X-G)^2/H^2)"},
      {"Lanczos3", "Y=A*exp(-B*X)+C*exp(-D*X)+E*exp(-F*X)"},
      {"Kirby2", "Y=(A+B*X+C*X^2)/(1+D*X+E*X^2)"},
      {"MGH09", "Y=A*(X^2+X*B)/(X^2+X*C+D)"},
      {"Thurber", "Y=(A+B*X+C*X^2+D*X^3)/(1+E*X+F*X^2+G*X^3)"},
      {"BoxBOD", "Y=A*(1-exp(-B*X))"},
      {"Rat43", "Y=A/((1+exp(B-C*X))^(1/D))"},
      {"Eckerle4", "Y=(A/B)*exp(-0.5*((X-C)/B)^2)"},
  };
  for (const auto& set : sets) {
    const Certified c = ReadCertified(kNist + set.file + ".dat");
    ASSERT_FALSE(c.values.empty()) << set.file;
    for (int startPoint : {1, 2}) {
      SCOPED_TRACE(std::string(set.file) + " from start " + std::to_string(startPoint));
      ScriptedServices services;
      PlotWindow window(services, {kNist + set.file + ".dat"});
      ASSERT_EQ(window.GetWorkspace().GetCount(), 1);
      window.OnCommand(ID_MATH_SWAP);  // NIST's columns are y x
      services.answers = {std::string(set.formula) + "; " +
                          Join(startPoint == 1 ? c.start1 : c.start2)};
      window.OnCommand(ID_FIT_FORMULA);
      ASSERT_EQ(window.GetWorkspace().GetCount(), 2) << (services.boxes.empty() ? "" : services.boxes.back());
      const std::string report = window.GetWorkspace().GetAt(1)->GetHeader();
      std::vector<double> values, deviations;
      double rss = NAN;
      std::istringstream lines(report);
      for (std::string line; std::getline(lines, line);) {
        double v, e;
        char name;
        if (std::sscanf(line.c_str(), "%c = %lg +/- %lg", &name, &v, &e) == 3) {
          values.push_back(v);
          deviations.push_back(e);
        }
        std::sscanf(line.c_str(), "chi^2 = %lg", &rss);
      }
      ASSERT_EQ(values.size(), c.values.size()) << report;
      // The fewest digits of any parameter, of any deviation, and of the sum: the table of
      // bench/README.md.
      double fewest = 15, fewestDeviation = 15;
      for (std::size_t i = 0; i < values.size(); ++i) {
        fewest = std::min(fewest, Lre(values[i], c.values[i]));
        fewestDeviation = std::min(fewestDeviation, Lre(deviations[i], c.deviations[i]));
      }
      std::printf("| %s | %d | %.1f | %.1f | %.1f |\n", set.file, startPoint, fewest,
                  fewestDeviation, Lre(rss, c.residualSumOfSquares));
      for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_GE(Lre(values[i], c.values[i]), 6) << "b" << i + 1 << " = " << values[i];
        EXPECT_GE(Lre(deviations[i], c.deviations[i]), 2) << "sd(b" << i + 1 << ") = " << deviations[i];
      }
      EXPECT_GE(Lre(rss, c.residualSumOfSquares), 4) << "residual sum of squares " << rss;
    }
  }
}
