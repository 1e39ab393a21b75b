#include "VexaXmlWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"
#include "VexaXmlWriter.Decimal.hpp"

namespace vexa {

namespace {

constexpr std::string_view kNenhumValor = "Nenhum valor informado";
constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";
constexpr std::string_view kTamanhoMaior = "Tamanho maior que o máximo permitido";
constexpr std::string_view kTagNivel = "%TAGNIVEL%";

std::string Digits2(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string Year4(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", v);
  return b;
}

// A count of characters: "1 caractere", "<n> caracteres".
std::string Caracteres(int ATamanho) { return IntToStr(ATamanho) + (ATamanho == 1 ? " caractere" : " caracteres"); }

// The limit a value exceeds and its size: "<max> caracteres; informados <n>".
std::string TamanhoExcedido(int AMaximo, int ATamanho) {
  return Caracteres(AMaximo) + "; informados " + IntToStr(ATamanho);
}

// The zero date: the date part is 30/12/1899.
bool IsZeroDate(int y, int m, int d) { return y == 1899 && m == 12 && d == 30; }

// The element and, when given, " (<Descricao>)".
std::string ElementoDescrito(std::string_view TAG, std::string_view Descricao) {
  const std::string descricao = Trim(Descricao);
  return std::string(TAG) + (descricao.empty() ? "" : " (" + descricao + ")");
}

// The field of a refusal: "Campo <TAG>" and, when given, " (<Descricao>)".
std::string CampoRecusado(std::string_view TAG, std::string_view Descricao) {
  return "Campo " + ElementoDescrito(TAG, Descricao);
}

// A line of the writer's errors about a field: its place (filled in at the end) and
// description, then why.
std::string ErroDoCampo(std::string_view TAG, std::string_view Descricao, std::string_view APorque) {
  return std::string(kTagNivel) + ElementoDescrito(TAG, Descricao) + ": " + std::string(APorque);
}

// A decimal value the field cannot hold: the field named, the value in the general form.
[[noreturn]] void RecusarDecimal(std::string_view TAG, std::string_view Descricao, double v, int max) {
  const std::string campo = CampoRecusado(TAG, Descricao);
  if (!std::isfinite(v)) throw EVexaValorForaDoCampo(campo + ": o valor não é um número finito");
  throw EVexaValorForaDoCampo(campo + ": o valor " + FloatToStrGeneral(v, '.') + " tem mais dígitos que os " +
                              IntToStr(max) + " do campo");
}

// An integer as a text states it (an optional sign and decimal digits, however many):
// its digits without leading zeros, with the sign of a negative one; "" when the text
// states no such number (a fraction, a hexadecimal form, letters).
std::string InteiroDoTexto(std::string_view s) {
  const bool negativo = s.starts_with('-');
  if (negativo || s.starts_with('+')) s.remove_prefix(1);
  if (!StrIsNumber(s)) return {};
  const std::string digitos = RemoveZerosEsquerda(s);
  return negativo && digitos != "0" ? "-" + digitos : digitos;
}

}  // namespace

bool CabeNoCampoDecimal(double AValor, int ACasas, int ADigitos) {
  if (!std::isfinite(AValor)) return false;
  // A whole part of more digits than the field has never fits: no need to write it out.
  if (std::fabs(AValor) >= std::pow(10.0, std::max(ADigitos, 0))) return false;
  const std::string texto = FloatToString(AValor, '.', FloatMask(static_cast<int16_t>(std::max(ACasas, 0)), false));
  return std::count_if(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; }) <= ADigitos;
}

TVexaXmlWriter::TVexaXmlWriter() : FDocument(std::make_unique<TVexaXmlDocument>()) {
  FDocument->SaveOptions = {xmlNoDecl, xmlNoEmpty};
}

TVexaXmlWriter::~TVexaXmlWriter() = default;

TVexaXmlWriterOptions& TVexaXmlWriter::Opcoes() {
  if (!FOpcoes) FOpcoes = CreateOptions();
  if (!FOpcoes) FOpcoes = std::make_unique<TVexaXmlWriterOptions>();
  return *FOpcoes;
}

std::unique_ptr<TVexaXmlNode> TVexaXmlWriter::CreateElement(std::string_view AName, std::string_view ANamespace,
                                                            std::string_view APrefixNamespace) {
  if (PrefixoPadrao.empty()) return FDocument->CreateElement(AName, ANamespace, APrefixNamespace);
  return FDocument->CreateElement(PrefixoPadrao + ":" + std::string(AName), ANamespace, APrefixNamespace);
}

std::unique_ptr<TVexaXmlNode> TVexaXmlWriter::AddNode(TVexaTipoCampo Tipo, std::string_view AID,
                                                      std::string_view ATAG, int16_t min, int16_t max,
                                                      int16_t ocorrencias, const TVexaVariant& valor,
                                                      std::string_view Descricao, bool ParseTextoXML,
                                                      std::string_view AAtributo) {
  if (ocorrencias < 0) return nullptr;
  const size_t alertasAntes = ListaDeAlertas.size();
  const size_t errosAntes = ListaDeErros.size();

  const std::string ID = Trim(AID);
  const std::string TAG = Trim(ATAG);
  const std::string Atributo = Trim(AAtributo);
  TVexaXmlWriterOptions& opc = Opcoes();
  int nMin = min;
  int nMax = max;
  std::string conteudo;
  bool vazio = false;

  auto fillZeros = [&] {
    if (LengthNativeString(conteudo) < nMin) conteudo = PadLeft(conteudo, nMin, U'0');
  };

  switch (Tipo) {
    case tcStr:
      conteudo = Trim(valor.AsString());
      vazio = conteudo.empty();
      break;
    case tcStrOrig:
      conteudo = valor.AsString();
      vazio = conteudo.empty();
      break;
    case tcNumStr:
      conteudo = Trim(valor.AsString());
      vazio = conteudo.empty();
      fillZeros();
      break;
    case tcInt:
    case tcInt64: {
      // The number stated, whatever its size (the length rules below judge it as any
      // other value); nothing stated is 0. A value that states no integer is refused:
      // it is never written as another number.
      const std::string s = Trim(valor.AsString());
      conteudo = s.empty() ? "0" : InteiroDoTexto(s);
      if (conteudo.empty())
        throw EVexaValorForaDoCampo(CampoRecusado(TAG, Descricao) + ": o valor \"" + s + "\" não é um número inteiro");
      vazio = conteudo == "0" && ocorrencias == 0;
      fillZeros();
      break;
    }
    case tcEsp:
      conteudo = Trim(valor.AsString());
      if (!StrIsNumber(conteudo)) wAlerta(ID, TAG, Descricao, kConteudoInvalido);
      vazio = conteudo.empty();
      break;
    case tcDat:
    case tcDatCFe:
    case tcDatVcto:
    case tcDatHor: {
      int y, m, d, h, n, s, z;
      DecodeDateTime(valor.AsDateTime(), y, m, d, h, n, s, z);
      if (Tipo == tcDatVcto)
        conteudo = Digits2(d) + "/" + Digits2(m) + "/" + Year4(y);
      else
        conteudo = Year4(y) + "-" + Digits2(m) + "-" + Digits2(d);
      if (Tipo == tcDatCFe) conteudo = OnlyNumber(conteudo);
      if (Tipo == tcDatHor) conteudo += "T" + Digits2(h) + ":" + Digits2(n) + ":" + Digits2(s);
      vazio = IsZeroDate(y, m, d);
      break;
    }
    case tcHor:
    case tcHorCFe: {
      int h, n, s, z;
      DecodeTime(valor.AsDateTime(), h, n, s, z);
      conteudo = Digits2(h) + ":" + Digits2(n) + ":" + Digits2(s);
      if (Tipo == tcHorCFe) conteudo = OnlyNumber(conteudo);
      vazio = h == 0 && n == 0 && s == 0;
      break;
    }
    case tcBool:
      conteudo = valor.AsBoolean() ? "true" : "false";
      break;
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10: {
      if (!opc.SuprimirDecimais) {
        ++nMin;  // the decimal separator counts as one character of the limits
        ++nMax;
      }
      const int D = CasasDecimais(Tipo);
      double v = 0;
      bool numero = true;
      try {
        v = valor.AsFloat();
      } catch (const EConvertError&) {
        v = 0;
        numero = false;
      }
      // Never written: a value that is not a finite number, or whose whole part alone has
      // more digits than the field. One that fits only without some of its decimals is
      // written with the size alert below, as any field too long: the layouts' own schemas
      // give some fields more room than their writers state.
      if (!CabeNoCampoDecimal(v, 0, max)) RecusarDecimal(TAG, Descricao, v, max);
      // Whole values lose their decimals when they are suppressed.
      const bool inteiro = opc.SuprimirDecimais && std::isfinite(v) && v == std::trunc(v);
      conteudo = numero ? FloatToString(v, opc.DecimalChar, FloatMask(static_cast<int16_t>(D), false)) : "0.00";
      vazio = v == 0 && ocorrencias == 0;
      int p = Pos(std::string(1, opc.DecimalChar), conteudo);
      if (StrToIntDef(Copy(conteudo, p + D + 1, 10), 0) > 0)
        wAlerta(ID, TAG, Descricao, "Numero máximo de casas decimais permitidas " + IntToStr(D));
      if (inteiro) conteudo = FloatToString(v, '.', "0");
      fillZeros();
      break;
    }
    default:
      // No written form: an element with empty content.
      break;
  }

  std::string alerta;
  const int len = LengthNativeString(conteudo);
  if (ocorrencias == 1 && vazio && nMin > 0) alerta = kNenhumValor;
  if (len < nMin && alerta.empty() && len > 1) alerta = "Tamanho menor que o mínimo permitido";
  bool maior = false;
  if (len > nMax) {
    alerta = kTamanhoMaior;
    maior = true;
    if (opc.TamanhoExcedido == teErro) {
      // The layout does not take it: an error naming the field and the limit instead.
      alerta.clear();
      ListaDeErros.push_back(
          ErroDoCampo(TAG, Descricao, std::string(kTamanhoMaior) + " (" + TamanhoExcedido(nMax, len) + ")"));
    }
  }
  // A value too long is named by the limit and its size (a long text is not repeated);
  // one too short by the value itself.
  if (!alerta.empty() && alerta != kNenhumValor && !vazio)
    alerta += " [" + (maior ? TamanhoExcedido(nMax, len) : valor.AsString()) + "]";
  wAlerta(ID, TAG, Descricao, alerta);

  std::string texto;
  if (!vazio) {
    texto = ParseTextoXML ? FiltrarTextoXML(opc.RetirarEspacos, conteudo, opc.RetirarAcentos, true, opc.QuebraLinha)
                          : conteudo;
    // No XML document carries it (the accent filter makes a control character a blank;
    // without it one may come): the field is refused naming the character, and its text
    // written with a blank in that place.
    const std::string fora = CaractereForaDoXml(texto);
    if (!fora.empty()) {
      ListaDeErros.push_back(ErroDoCampo(TAG, Descricao, "o texto tem " + fora));
      texto = SemCaracteresForaDoXml(texto);
    }
  }

  if (opc.SomenteValidar) return nullptr;
  std::unique_ptr<TVexaXmlNode> node;
  if (vazio) {
    if (ocorrencias == 1) node = CreateElement(TAG);
  } else {
    node = CreateElement(TAG);
    node->SetContent(texto);
    if (!Atributo.empty()) {
      TSplitResult partes = Split('=', Atributo);
      if (!partes.empty())
        node->SetAttribute(Trim(partes[0]), partes.size() > 1 ? Trim(partes[1]) : std::string());
    }
  }
  MarcarLinhas(node.get(), alertasAntes, errosAntes);
  return node;
}

std::unique_ptr<TVexaXmlNode> TVexaXmlWriter::AddNodeLimitado(TVexaTipoCampo Tipo, std::string_view ID,
                                                              std::string_view TAG, int16_t min, int16_t max,
                                                              int16_t ocorrencias, const TVexaVariant& valor,
                                                              std::string_view Descricao) {
  TVexaXmlWriterOptions& opc = Opcoes();
  struct TRestaurar {
    TVexaXmlWriterOptions& Opcoes;
    TVexaTamanhoExcedido Antes;
    ~TRestaurar() { Opcoes.TamanhoExcedido = Antes; }
  } restaurar{opc, opc.TamanhoExcedido};
  opc.TamanhoExcedido = teErro;
  return AddNode(Tipo, ID, TAG, min, max, ocorrencias, valor, Descricao);
}

std::unique_ptr<TVexaXmlNode> TVexaXmlWriter::AddNodeCortado(std::string_view ID, std::string_view TAG, int16_t min,
                                                             int16_t max, int16_t ocorrencias, const std::string& valor,
                                                             std::string_view Descricao) {
  const TVexaXmlWriterOptions& opc = Opcoes();
  const std::string texto = FiltrarTextoXML(opc.RetirarEspacos, valor, opc.RetirarAcentos, true, opc.QuebraLinha);
  const int tamanho = LengthNativeString(texto);
  if (max <= 0 || tamanho <= max) return AddNode(tcStr, ID, TAG, min, max, ocorrencias, texto, Descricao, false);
  auto node = AddNode(tcStr, ID, TAG, min, max, ocorrencias, Copy(texto, 1, max), Descricao, false);
  const size_t alertasAntes = ListaDeAlertas.size();
  AlertarCorte(Trim(ID), Trim(TAG), Descricao, max, tamanho);
  MarcarLinhas(node.get(), alertasAntes, ListaDeErros.size());
  return node;
}

void TVexaXmlWriter::AlertarCorte(std::string_view ID, std::string_view TAG, std::string_view Descricao, int AMaximo,
                                  int ATamanho) {
  if (ATamanho <= AMaximo) return;
  wAlerta(ID, TAG, Descricao,
          std::string(kTamanhoMaior) + ": cortado em " + Caracteres(AMaximo) + " (informados " + IntToStr(ATamanho) +
              ")");
}

std::unique_ptr<TVexaXmlNode> TVexaXmlWriter::AddNodeCDATA(std::string_view ID, std::string_view TAG, int16_t min,
                                                           int16_t max, int16_t ocorrencias, const std::string& valor,
                                                           std::string_view Descricao, bool ParseTextoXML) {
  std::unique_ptr<TVexaXmlNode> texto = AddNode(tcStr, ID, TAG, min, max, ocorrencias, valor, Descricao, ParseTextoXML);
  if (!texto) return texto;
  auto node = CreateElement(Trim(TAG));
  node->MarcaEscritor = texto->MarcaEscritor;
  const std::string conteudo = texto->Content();
  if (!conteudo.empty()) node->SetContentCDATA(conteudo);
  return node;
}

std::unique_ptr<TVexaXmlNode> TVexaXmlWriter::AddNodeCNPJCPF(std::string_view id1, std::string_view id2,
                                                             std::string_view CNPJCPF, bool obrigatorio,
                                                             bool PreencheZeros) {
  std::string doc = OnlyAlphaNum(Trim(CNPJCPF));
  int L = LengthNativeString(doc);
  const int16_t oc = obrigatorio ? 1 : 0;
  std::unique_ptr<TVexaXmlNode> node;
  // The alerts of the number itself, after those of its element.
  size_t alertasAntes = 0;

  if (L >= 1 && L <= 11) {
    if (PreencheZeros && L != 11) {
      doc = PadLeft(doc, 11, U'0');
      L = 11;
    }
    node = AddNode(tcStr, id2, "CPF", 0, 11, oc, doc);
    alertasAntes = ListaDeAlertas.size();
    if (!ValidarCPF(doc).empty()) wAlerta(id2, "CPF", "CPF", kConteudoInvalido);
  } else {
    if (PreencheZeros && (obrigatorio || L > 0) && L != 14) {
      doc = PadLeft(doc, 14, U'0');
      L = 14;
    }
    node = AddNode(tcStr, id1, "CNPJ", 0, 14, oc, doc);
    alertasAntes = ListaDeAlertas.size();
    if (L > 0 && !ValidarCNPJ(doc).empty()) wAlerta(id1, "CNPJ", "CNPJ", kConteudoInvalido);
  }
  if (L != 0 && L != 11 && L != 14)
    wAlerta(std::string(id1) + "-" + std::string(id2), "CNPJ-CPF", "CNPJ/CPF", kConteudoInvalido);
  MarcarLinhas(node.get(), alertasAntes, ListaDeErros.size());
  return node;
}

void TVexaXmlWriter::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                             std::string_view Alerta) {
  if (Trim(Alerta).empty()) return;
  std::string linha = Opcoes().FormatoAlerta;
  linha = FastStringReplace(linha, "%TAG%", TAG, rfReplaceAll);
  linha = FastStringReplace(linha, "%ID%", ID, rfReplaceAll);
  linha = FastStringReplace(linha, "%MSG%", Alerta, rfReplaceAll);
  linha = FastStringReplace(linha, "%DESCRICAO%", Trim(Descricao), rfReplaceAll);
  ListaDeAlertas.push_back(std::move(linha));
}

void TVexaXmlWriter::MarcarLinhas(TVexaXmlNode* ANode, size_t AlertasAntes, size_t ErrosAntes) {
  if (ANode == nullptr) return;
  if (AlertasAntes >= ListaDeAlertas.size() && ErrosAntes >= ListaDeErros.size()) return;
  if (ANode->MarcaEscritor == 0) ANode->MarcaEscritor = ++FUltimaMarca;
  for (size_t i = AlertasAntes; i < ListaDeAlertas.size(); ++i)
    FLinhasDosCampos.push_back({false, i, ListaDeAlertas[i], ANode->MarcaEscritor});
  for (size_t i = ErrosAntes; i < ListaDeErros.size(); ++i)
    FLinhasDosCampos.push_back({true, i, ListaDeErros[i], ANode->MarcaEscritor});
}

void TVexaXmlWriter::CompletarAlertas() {
  // The ancestors of every marked element of the document.
  std::unordered_map<uint32_t, std::vector<std::string>> ancestrais;
  if (!FLinhasDosCampos.empty() && FDocument->Root() != nullptr) {
    std::vector<std::string> caminho;
    std::function<void(const TVexaXmlNode&)> visitar = [&](const TVexaXmlNode& ANo) {
      if (ANo.MarcaEscritor != 0) ancestrais.emplace(ANo.MarcaEscritor, caminho);
      caminho.push_back(ANo.Name());
      for (const TVexaXmlNode* f : ANo.Childrens())
        if (f->NodeType() == ntElement) visitar(*f);
      caminho.pop_back();
    };
    visitar(*FDocument->Root());
  }
  auto Caminho = [](const std::vector<std::string>& ANomes, bool AErro) {
    std::string r;
    for (const std::string& n : ANomes) r += AErro ? n + "/" : "<" + n + ">";
    return r;
  };
  // The latest record of a line first: a writer that starts again keeps its list.
  for (auto it = FLinhasDosCampos.rbegin(); it != FLinhasDosCampos.rend(); ++it) {
    std::vector<std::string>& lista = it->Erro ? ListaDeErros : ListaDeAlertas;
    if (it->Indice >= lista.size() || lista[it->Indice] != it->Texto) continue;
    const auto a = ancestrais.find(it->Marca);
    if (a != ancestrais.end())
      lista[it->Indice] = FastStringReplace(lista[it->Indice], kTagNivel, Caminho(a->second, it->Erro), rfReplaceAll);
  }
  FLinhasDosCampos.clear();
  for (std::vector<std::string>* lista : {&ListaDeAlertas, &ListaDeErros})
    for (std::string& linha : *lista) linha = FastStringReplace(linha, kTagNivel, "", rfReplaceAll);
}

}  // namespace vexa
