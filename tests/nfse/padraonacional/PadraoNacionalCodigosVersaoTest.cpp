// The codes of each layout version, read from the official schemas themselves: every
// enumeration that the schemas of 1.00 and 1.01 both document is compared, and every
// code whose meaning moved between them is written and read by the DPS writer and reader
// of each version and must keep its meaning, both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PadraoNacionalTestSupport.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;

// ---------------------------------------------------------------------------
// The documented codes of a version's schemas

// Code -> meaning, as the documentation of the type or of the element gives them.
using TSignificados = std::map<std::string, std::string>;
// Element -> its enumerated types -> their documented codes.
using TDocumentados = std::map<std::string, std::map<std::string, TSignificados>>;

// The "<code> - <meaning>" (also "–" and ")") of a documentation text, for the codes the
// enumeration holds.
TSignificados Significados(const std::string& Texto, const std::set<std::string>& Codigos) {
  static const std::regex linha(R"((?:^|[\n;:])\s*(\d{1,3})\s*(?:-|\xE2\x80\x93|\))\s*([^;\n]*))");
  TSignificados r;
  for (auto it = std::sregex_iterator(Texto.begin(), Texto.end(), linha); it != std::sregex_iterator(); ++it)
    if (Codigos.count((*it)[1].str())) r[(*it)[1].str()] = (*it)[2].str();
  return r;
}

const TVexaXmlNode* FilhoXsd(const TVexaXmlNode& No, const std::string& Nome) {
  for (const TVexaXmlNode* f : No.Childrens())
    if (f->NodeType() == ntElement && f->LocalName() == Nome) return f;
  return nullptr;
}

std::string Atributo(const TVexaXmlNode& No, const std::string& Nome) {
  const TVexaXmlAttribute* a = No.Attributes().Items(Nome);
  return a ? a->Content() : std::string();
}

std::string Documentacao(const TVexaXmlNode& No) {
  const TVexaXmlNode* a = FilhoXsd(No, "annotation");
  const TVexaXmlNode* d = a ? FilhoXsd(*a, "documentation") : nullptr;
  return d ? d->Content() : std::string();
}

void Descendentes(const TVexaXmlNode& No, const std::function<void(const TVexaXmlNode&)>& Visitar) {
  for (const TVexaXmlNode* f : No.Childrens())
    if (f->NodeType() == ntElement) {
      Visitar(*f);
      Descendentes(*f, Visitar);
    }
}

// Every element of the version's schemas whose type is an enumeration, with the codes
// documented for it: the element's own documentation where it gives them (it is the one
// a revision rewrites), else its type's.
TDocumentados LerDocumentados(const std::filesystem::path& Pasta) {
  struct TTipo {
    std::set<std::string> Codigos;
    std::string Doc;
  };
  std::map<std::string, TTipo> tipos;
  struct TElemento {
    std::string Nome, Tipo, Doc;
  };
  std::vector<TElemento> elementos;
  for (const auto& arquivo : std::filesystem::directory_iterator(Pasta)) {
    // The signature's schema (a DTD with entities, which the parser refuses) has no codes.
    if (arquivo.path().extension() != ".xsd" || arquivo.path().filename().string().starts_with("xmldsig")) continue;
    TVexaXmlDocument doc;
    doc.LoadFromXml(ReadFile(arquivo.path()));
    Descendentes(*doc.Root(), [&](const TVexaXmlNode& n) {
      const std::string nome = Atributo(n, "name");
      if (nome.empty()) return;
      if (n.LocalName() == "simpleType") {
        TTipo t;
        Descendentes(n, [&](const TVexaXmlNode& e) {
          if (e.LocalName() == "enumeration") t.Codigos.insert(Atributo(e, "value"));
        });
        t.Doc = Documentacao(n);
        if (!t.Codigos.empty()) tipos[nome] = t;
      } else if (n.LocalName() == "element" && !Atributo(n, "type").empty()) {
        std::string tipo = Atributo(n, "type");
        tipo = tipo.substr(tipo.find(':') + 1);
        elementos.push_back({nome, tipo, Documentacao(n)});
      }
    });
  }
  TDocumentados r;
  for (const TElemento& e : elementos) {
    const auto t = tipos.find(e.Tipo);
    if (t == tipos.end()) continue;
    TSignificados& s = r[e.Nome][e.Tipo];
    for (auto& [c, m] : Significados(t->second.Doc, t->second.Codigos)) s.emplace(c, m);
    for (auto& [c, m] : Significados(e.Doc, t->second.Codigos)) s[c] = m;
  }
  return r;
}

// A meaning compared as written, letter case, blanks and the closing punctuation aside.
std::string Normal(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  s = std::regex_replace(s, std::regex(R"(\s+)"), " ");
  const size_t fim = s.find_last_not_of(" ;.,\"'");
  return fim == std::string::npos ? std::string() : s.substr(s.find_first_not_of(' '), fim + 1);
}

// The same meaning: equal, or one says more of the other ("Desconhecido" and
// "Desconhecido (tipo não informado na nota de origem)"; "Redução da BC" and "Redução da BC
// em R$ 'vInfoBM'").
bool MesmoSignificado(const std::string& A, const std::string& B) {
  const std::string a = Normal(A), b = Normal(B);
  if (a == b) return true;
  const std::string& curto = a.size() < b.size() ? a : b;
  const std::string& longo = a.size() < b.size() ? b : a;
  return !curto.empty() && longo.starts_with(curto) && (longo[curto.size()] == ' ' || longo[curto.size()] == '(');
}

// Codes whose two texts differ in words and not in meaning.
struct TMesmaCoisa {
  const char* Elemento;
  const char* Codigo;
};
constexpr TMesmaCoisa kMesmaCoisa[] = {
    // 1.00 writes "Operação Tributável da Contribuição", a slip: the federal PIS/COFINS
    // situation table that both versions carry has 07 as "Operação Isenta da
    // Contribuição", and no other 1.00 code says so.
    {"CST", "07"},
    // The environment that generated an event: the municipality's own system
    // ("Prefeitura") and the national data environment ("Ambiente Nacional", "ADN").
    {"ambGer", "1"},
    {"ambGer", "3"},
};

bool MesmaCoisa(const std::string& Elemento, const std::string& Codigo) {
  return std::any_of(std::begin(kMesmaCoisa), std::end(kMesmaCoisa),
                     [&](const TMesmaCoisa& m) { return Elemento == m.Elemento && Codigo == m.Codigo; });
}

// The documented codes of an element in the two versions, paired: the same type, or the
// one enumerated type each version gives the element.
struct TPar {
  std::string Elemento;
  TSignificados V100, V101;
};

std::vector<TPar> Pares(const TDocumentados& A100, const TDocumentados& A101) {
  std::vector<TPar> r;
  for (const auto& [elemento, tipos100] : A100) {
    const auto e101 = A101.find(elemento);
    if (e101 == A101.end()) continue;
    for (const auto& [t100, s100] : tipos100)
      for (const auto& [t101, s101] : e101->second)
        if (t100 == t101 || (tipos100.size() == 1 && e101->second.size() == 1)) r.push_back({elemento, s100, s101});
  }
  return r;
}

// The codes of a pair documented in both versions with other meanings.
std::vector<std::string> CodigosQueMudaram(const TPar& P) {
  std::vector<std::string> r;
  for (const auto& [c, m] : P.V100) {
    const auto m101 = P.V101.find(c);
    if (m101 != P.V101.end() && !MesmoSignificado(m, m101->second) && !MesmaCoisa(P.Elemento, c)) r.push_back(c);
  }
  return r;
}

std::filesystem::path PastaSchemas(const std::string& Versao) {
  const auto xsd = teste::SchemaDPS(Versao);
  return xsd.empty() ? std::filesystem::path() : xsd.parent_path();
}

// ---------------------------------------------------------------------------
// The writer and the reader of a code

// The text of the first element Nome of Xml; nullopt when it has none.
std::optional<std::string> TextoDe(const std::string& Xml, const std::string& Nome) {
  const std::string abre = "<" + Nome + ">";
  const size_t i = Xml.find(abre);
  if (i == std::string::npos) return std::nullopt;
  const size_t inicio = i + abre.size();
  return Xml.substr(inicio, Xml.find("</" + Nome + ">", inicio) - inicio);
}

// A code of the DPS whose meaning moved between the versions.
struct TCodigoVersionado {
  std::string Elemento;
  // The start of the writer's line that refuses a value without a code in the version.
  std::string Recusa;
  // Values of the model that have a code in some version (ordinals).
  std::function<void(TNFSe&, int)> Atribuir;
  std::function<int(const TNFSe&)> Valor;
  // The DPS texts that state Codigo, made from Dps (the DPS of an invoice Atribuir
  // filled with the value of ordinal 1): one per way the document can state it.
  std::function<std::vector<std::string>(const std::string& Dps, const std::string& Codigo)> Documentos;
  // The DPS of 1.01 has no such element: the NFS-e of 1.01 documents the codes, which are
  // the model's own (those of the INI form).
  bool SoNaDPS100 = false;
};

class CodigosPorVersao : public ::testing::Test, public teste::PadraoNacionalBase {
protected:
  // The code of the value of ordinal Valor in a DPS of version V (for a code of the INI
  // form, the INI's); nullopt when the writer refuses it, naming the element.
  std::optional<std::string> Gravar(const TCodigoVersionado& C, TVersaoNFSe V, int Valor) {
    TNFSe n;
    teste::PreencherPrestadorCPF(n);
    C.Atribuir(n, Valor);
    if (C.SoNaDPS100 && V != ve100) {
      n.tpXML = txmlRPS;
      auto w = Writer(n, V);
      return TextoIniDe(w->GerarIni(), C.Elemento);
    }
    auto w = Writer(n, V);
    const auto fora = w->ConteudoForaDoLeiaute();
    for (const std::string& l : fora)
      if (l.starts_with(C.Recusa)) return std::nullopt;
    EXPECT_TRUE(fora.empty()) << fora.front();
    w->GerarXml();
    const std::string xml = w->Document().GetXml();
    const auto xsd = teste::SchemaDPS(VersaoNFSeToStr(V));
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(xml, xsd), "") << xml;
    }
    return TextoDe(xml, C.Elemento);
  }
  // The values the reader gives the code Codigo of version V, one per document stating it.
  std::vector<int> Ler(const TCodigoVersionado& C, TVersaoNFSe V, const std::string& Codigo) {
    std::vector<int> r;
    if (C.SoNaDPS100 && V != ve100) {
      TNFSe n;
      auto leitor = Reader(n, "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[tribMun]\r\n" + C.Elemento + "=" + Codigo + "\r\n");
      leitor->LerIni();
      EXPECT_TRUE(leitor->ListaDeAlertas.empty()) << leitor->ListaDeAlertas.front();
      r.push_back(C.Valor(n));
      return r;
    }
    TNFSe base;
    teste::PreencherPrestadorCPF(base);
    C.Atribuir(base, 1);
    for (const std::string& dps : C.Documentos(Gerar(base, V), Codigo)) {
      TNFSe n;
      auto leitor = Reader(n, dps);
      leitor->LerXml();
      EXPECT_TRUE(leitor->ListaDeAlertas.empty()) << leitor->ListaDeAlertas.front();
      r.push_back(C.Valor(n));
    }
    return r;
  }
  // The value of ordinal Valor written to the INI form and read back.
  int IdaEVoltaIni(const TCodigoVersionado& C, int Valor) {
    TNFSe n;
    teste::PreencherPrestadorCPF(n);
    C.Atribuir(n, Valor);
    n.tpXML = txmlRPS;
    TNFSe lida;
    auto leitor = Reader(lida, Writer(n)->GerarIni());
    leitor->LerIni();
    return C.Valor(lida);
  }
  static std::optional<std::string> TextoIniDe(const std::string& Ini, const std::string& Chave) {
    const std::string k = "\n" + Chave + "=";
    const size_t i = Ini.find(k);
    if (i == std::string::npos) return std::nullopt;
    const size_t inicio = i + k.size();
    return Trim(Ini.substr(inicio, Ini.find('\n', inicio) - inicio));
  }
};

// The element's text in a DPS replaced by Codigo.
std::string ComCodigo(const std::string& Dps, const std::string& Elemento, const std::string& Codigo) {
  const auto atual = TextoDe(Dps, Elemento);
  if (!atual) return Dps;
  return StringReplace(Dps, "<" + Elemento + ">" + *atual + "</", "<" + Elemento + ">" + Codigo + "</", rfReplaceAll);
}

std::vector<TCodigoVersionado> CodigosVersionados() {
  return {
      {"tribISSQN", "tribMun/tribISSQN",
       [](TNFSe& n, int v) { n.Servico.Valores.tribMun.tribISSQN = static_cast<TtribISSQN>(v); },
       [](const TNFSe& n) { return static_cast<int>(n.Servico.Valores.tribMun.tribISSQN); },
       [](const std::string& Dps, const std::string& c) {
         return std::vector<std::string>{ComCodigo(Dps, "tribISSQN", c)};
       }},
      {"mdPrestacao", "comExt/mdPrestacao",
       [](TNFSe& n, int v) { n.Servico.comExt.mdPrestacao = static_cast<TmdPrestacao>(v); },
       [](const TNFSe& n) { return static_cast<int>(n.Servico.comExt.mdPrestacao); },
       [](const std::string& Dps, const std::string& c) {
         return std::vector<std::string>{ComCodigo(Dps, "mdPrestacao", c)};
       }},
      // The benefit's kind; a reduction of the base is stated by amount or by percentage.
      {"tpBM", "tribMun/BM/tpBM",
       [](TNFSe& n, int v) {
         TtribMun& t = n.Servico.Valores.tribMun;
         t.tpBM = static_cast<TtpBM>(v);
         t.nBM = "35503080000001";
         (t.tpBM == tbReducaoBCvalor ? t.vRedBCBM : t.pRedBCBM) = 10;
       },
       [](const TNFSe& n) { return static_cast<int>(n.Servico.Valores.tribMun.tpBM); },
       [](const std::string& Dps, const std::string& c) {
         const std::string porPercentual = ComCodigo(Dps, "tpBM", c);
         return std::vector<std::string>{porPercentual,
                                         StringReplace(porPercentual, "pRedBCBM>", "vRedBCBM>", rfReplaceAll)};
       },
       true},
  };
}

TEST_F(CodigosPorVersao, EveryCodeWhoseMeaningMovedKeepsItsMeaningInTheWriterAndTheReaderOfEachVersion) {
  const auto pasta100 = PastaSchemas("1.00");
  const auto pasta101 = PastaSchemas("1.01");
  if (pasta100.empty() || pasta101.empty()) return;
  const std::map<TVersaoNFSe, TDocumentados> documentados{{ve100, LerDocumentados(pasta100)},
                                                          {ve101, LerDocumentados(pasta101)}};
  const std::vector<TCodigoVersionado> codigos = CodigosVersionados();

  // Every element both versions document whose codes moved is checked below.
  std::map<std::string, TPar> pares;
  for (const TPar& p : Pares(documentados.at(ve100), documentados.at(ve101))) {
    const std::vector<std::string> mudaram = CodigosQueMudaram(p);
    if (mudaram.empty()) continue;
    const bool conferido = std::any_of(codigos.begin(), codigos.end(),
                                       [&](const TCodigoVersionado& c) { return c.Elemento == p.Elemento; });
    EXPECT_TRUE(conferido) << p.Elemento << ": the meaning of code " << mudaram.front()
                           << " moved between 1.00 and 1.01 and nothing below checks it";
    pares.emplace(p.Elemento, p);
  }
  // The codes the schemas are known to have moved.
  for (const char* e : {"tribISSQN", "tpBM", "mdPrestacao"}) EXPECT_TRUE(pares.count(e)) << e;

  for (const TCodigoVersionado& c : codigos) {
    SCOPED_TRACE(c.Elemento);
    const auto par = pares.find(c.Elemento);
    ASSERT_NE(par, pares.end());
    const std::map<TVersaoNFSe, const TSignificados*> significados{{ve100, &par->second.V100},
                                                                   {ve101, &par->second.V101}};
    for (const TVersaoNFSe v : {ve100, ve101}) {
      const TVersaoNFSe outra = v == ve100 ? ve101 : ve100;
      const TSignificados& daVersao = *significados.at(v);
      const TSignificados& daOutra = *significados.at(outra);
      for (const auto& [codigo, significado] : daVersao) {
        SCOPED_TRACE("code " + codigo + " (" + significado + ") of " + VersaoNFSeToStr(v));
        for (const int valor : Ler(c, v, codigo)) {
          SCOPED_TRACE("read as the value of ordinal " + std::to_string(valor));
          // Written in its own version, the same code; the INI form keeps the value.
          EXPECT_EQ(Gravar(c, v, valor), std::optional<std::string>(codigo));
          EXPECT_EQ(IdaEVoltaIni(c, valor), valor);
          // Written in the other version, a code of the same meaning, or refused where
          // that version has none: never another meaning.
          const bool temNaOutra = std::any_of(daOutra.begin(), daOutra.end(), [&](const auto& cm) {
            return MesmoSignificado(cm.second, significado);
          });
          const std::optional<std::string> naOutra = Gravar(c, outra, valor);
          if (!temNaOutra) {
            EXPECT_EQ(naOutra, std::nullopt) << "written in " << VersaoNFSeToStr(outra) << " as " << naOutra.value_or("");
            continue;
          }
          ASSERT_TRUE(naOutra.has_value()) << "refused in " << VersaoNFSeToStr(outra);
          const auto m = daOutra.find(*naOutra);
          ASSERT_NE(m, daOutra.end()) << "written in " << VersaoNFSeToStr(outra) << " as the undocumented " << *naOutra;
          EXPECT_TRUE(MesmoSignificado(m->second, significado))
              << "written in " << VersaoNFSeToStr(outra) << " as " << *naOutra << " (" << m->second << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
