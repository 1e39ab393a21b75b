/*
 * Shared reading work for the invoice readers: it prepares the received text, finds the invoices
 * in a document, reads item lists and codes, and keeps the alerts of amounts that were unreadable
 * or computed. A read normally passes through PrepararLeitura, which checks the context, loads the
 * service list and normalises Arquivo, before the text is parsed through TDocumentoLido. Alerts
 * collect in ListaDeAlertas while FValoresIlegiveis remembers, by index and offset, where a line
 * may still change. ConcluirAlertasDeValores must therefore come last, and nothing may remove or
 * reorder alert lines before it.
 */
#include "VexaNFSeXLerXml.hpp"

#include <algorithm>
#include <typeinfo>

#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Drops a namespace prefix up to the last colon, then compares with ASCII letters lowered, so
// "ns2:InfNFSe" matches. The length test makes it a whole-name match: "InfNfseX" fails before a
// character is compared.
bool NomeEhInfNfse(std::string_view nome) {
  const auto dp = nome.rfind(':');
  if (dp != std::string_view::npos) nome = nome.substr(dp + 1);
  constexpr std::string_view alvo = "infnfse";
  if (nome.size() != alvo.size()) return false;
  for (size_t i = 0; i < alvo.size(); ++i) {
    const char c = nome[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != alvo[i]) return false;
  }
  return true;
}

// Whether some start or end tag of the markup names an InfNfse element. Comments,
// declarations and processing instructions are passed over; the content of CDATA
// sections is looked at as markup too (documents are often carried that way).
bool TemElementoInfNfse(std::string_view x) {
  size_t i = 0;
  const size_t n = x.size();
  while ((i = x.find('<', i)) != std::string_view::npos) {
    if (x.compare(i, 4, "<!--") == 0) {
      // An unclosed comment swallows the rest of the text, so no tag can follow and the answer is
      // false.
      const auto f = x.find("-->", i + 4);
      if (f == std::string_view::npos) return false;
      i = f + 3;
      continue;
    }
    if (x.compare(i, 9, "<![CDATA[") == 0) {
      // Only the opening marker is skipped, which leaves the section's content to be scanned by
      // the next turns of the loop.
      i += 9;
      continue;
    }
    if (i + 1 < n && (x[i + 1] == '?' || x[i + 1] == '!')) {
      const auto f = x.find('>', i + 2);
      if (f == std::string_view::npos) return false;
      i = f + 1;
      continue;
    }
    size_t j = i + 1;
    if (j < n && x[j] == '/') ++j;
    const size_t ini = j;
    while (j < n && x[j] != '>' && x[j] != '/' && static_cast<unsigned char>(x[j]) > ' ') ++j;
    if (j > ini && NomeEhInfNfse(x.substr(ini, j - ini))) return true;
    // j is at least i + 1, so the scan moves on even for a lone '<'. Attributes need no parsing,
    // as the next search goes straight to the following '<'.
    i = j;
  }
  return false;
}

// The value of Campo found from Pos: from one character after the name up to the
// next ']'; Pos moves to that ']'. A name not found reads '' and leaves Pos.
std::string LerCampoTabulado(const std::string& s, std::string_view Campo, size_t& Pos) {
  const auto p = s.find(Campo, Pos);
  if (p == std::string::npos) return {};
  // The extra 1 steps over the '=' after the name: for "Quantidade" in "[Quantidade=2.5]" the
  // value starts at the 2 and ends before the ']'.
  const size_t ini = p + Campo.size() + 1;
  if (ini > s.size()) {
    // The name is the very end of the text, with no room for a separator. Moving Pos to the end
    // makes the later searches from it find nothing.
    Pos = s.size();
    return {};
  }
  auto f = s.find(']', ini);
  if (f == std::string::npos) f = s.size();
  Pos = f;
  return s.substr(ini, f - ini);
}

// The same for a parsed element: it or an element in it so named, or such a tag in the
// text of a CDATA section in it; in document order, the first found ends the search.
bool TemElementoInfNfse(const TVexaXmlNode& ANo) {
  // An explicit stack replaces recursion, so the depth of the document does not use up the call
  // stack.
  std::vector<const TVexaXmlNode*> pilha{&ANo};
  while (!pilha.empty()) {
    const TVexaXmlNode* no = pilha.back();
    pilha.pop_back();
    if (no->NodeType() == ntCData) {
      if (TemElementoInfNfse(std::string_view(no->Content()))) return true;
      continue;
    }
    if (no->NodeType() != ntElement) continue;
    if (NomeEhInfNfse(no->Name())) return true;
    const auto& filhos = no->Childrens();
    // Children are pushed last to first, so that the first child is popped first.
    for (int i = filhos.Count(); i-- > 0;) pilha.push_back(filhos[i]);
  }
  return false;
}

// Points become commas before the conversion ("2.5" is converted as "2,5"); a text that does not
// convert counts as 0, which the list readers treat as not stated.
double NumeroTabulado(const std::string& s) { return StringToFloatDef(FastStringReplace(s, ".", ",", rfReplaceAll), 0); }

}  // namespace

TNFSeRClass::TNFSeRClass(IVexaNFSeXProviderPtr AOwner) : FProvider(std::move(AOwner)) {
  // The qualified call runs the base version on purpose: while the base is being constructed the
  // family's override cannot be reached. Criar calls Configuracao again on the finished object.
  TNFSeRClass::Configuracao();
}

TNFSeRClass::~TNFSeRClass() = default;

bool TNFSeRClass::LerXml() {
  throw EVexaDFeException(NomeClasse(typeid(*this)) + ".LerXml, não implementado");
}

bool TNFSeRClass::LerXmlDoNo(const TVexaXmlNode& ANo) {
  TextoDoNo(ANo);
  return LerXml();
}

const std::string& TNFSeRClass::TextoDoNo(const TVexaXmlNode& ANo) {
  // A text already in Arquivo wins and ANo is then not looked at, so a reader reused for a second
  // node would still hold the first one's text.
  if (Arquivo.empty()) Arquivo = DocumentoRecebido(ANo);
  return Arquivo;
}

// Runs twice for a reader made by Criar. The names are assigned, not appended, so the second run
// starts from a fresh list and the provider's RPS name is not added twice.
void TNFSeRClass::Configuracao() {
  // The NFS-e of the layouts, one invoice each; the RPS element is the provider's.
  ElementosNota = {"CompNfse", "ComplNfse", "tcCompNfse", "NFS-e",    "Nfse", "nfse",  "Nota",
                   "NFe",      "nfdok",     "nfs",        "nfeRpsNotaFiscal", "notaFiscal", "NOTA", "NOTA_FISCAL"};
  if (!FProvider) return;
  auto& g = FProvider->GetConfigGeral();
  FpQuebradeLinha = g.QuebradeLinha;
  // Written into the provider's own configuration, so the setting outlives this reader.
  g.ImprimirLocalPrestServ = !g.Params().TemParametro("NaoImprimirLocalPrestServ");
  const std::string& rps = FProvider->GetConfigMsgDados().XmlRps().DocElemento;
  if (!rps.empty()) ElementosNota.push_back(rps);
}

// The pointers returned lead into the document of ARaiz and are valid only as long as it is.
std::vector<const TVexaXmlNode*> TNFSeRClass::NotasDoDocumento(const TVexaXmlNode& ARaiz) const {
  const auto ehNota = [this](const TVexaXmlNode& no) {
    return std::find(ElementosNota.begin(), ElementosNota.end(), no.LocalName()) != ElementosNota.end();
  };
  std::vector<const TVexaXmlNode*> r;
  // Depth first in document order; an invoice's own elements are not searched.
  std::vector<const TVexaXmlNode*> pilha{&ARaiz};
  while (!pilha.empty()) {
    const TVexaXmlNode* no = pilha.back();
    pilha.pop_back();
    if (ehNota(*no)) {
      r.push_back(no);
      // Not descending keeps a nested layout to one result: a CompNfse holding an Nfse gives the
      // CompNfse alone, though both names are in ElementosNota.
      continue;
    }
    const auto& filhos = no->Childrens();
    for (int i = filhos.Count() - 1; i >= 0; --i)
      if (filhos.Item(i)->NodeType() == ntElement) pilha.push_back(filhos.Item(i));
  }
  return r;
}

std::vector<std::string> TNFSeRClass::NotasDoTexto(const std::string& ATexto) const { return {ATexto}; }

void TNFSeRClass::AlertarCodigo(std::string_view AElemento, std::string_view AValor) {
  ListaDeAlertas.push_back("Código desconhecido em " + std::string(AElemento) + ": \"" + std::string(AValor) + "\"");
}

double TNFSeRClass::LerDec(const TVexaXmlNode* ANode, std::string_view Nome, TVexaTipoCampo Tipo) {
  std::string ilegivel;
  // The vexa:: prefix is needed, since the plain name would call this member again. A text left in
  // ilegivel is the sign that the amount was there but was no number.
  const double v = vexa::LerDec(ANode, Nome, Tipo, &ilegivel);
  if (!ilegivel.empty()) AlertarValorIlegivel(ANode, Nome, ilegivel);
  return v;
}

void TNFSeRClass::AlertarValorIlegivel(const TVexaXmlNode* ANode, std::string_view Nome, const std::string& ATexto) {
  AlertarValorTomado(ANode, Nome, ATexto, {}, 0, tcDe2);
}

namespace {

constexpr std::string_view kValorCalculado = "Valor calculado em ";

std::string ValorBr(double AValor, TVexaTipoCampo Tipo) {
  return FormatFloatBr(AValor, FloatMask(static_cast<int16_t>(CasasDecimais(Tipo))));
}

// What an alert of an unreadable amount says the invoice holds in its place.
std::string ValorEmLugar(std::string_view AOutro, double AValor, TVexaTipoCampo Tipo) {
  // Zero means that nothing stood in for the amount, so AOutro is not mentioned even when a name
  // was given.
  return AValor == 0 ? std::string("lido como 0") : "tomado de " + std::string(AOutro) + ": " + ValorBr(AValor, Tipo);
}

}  // namespace

void TNFSeRClass::AlertarValorTomado(const TVexaXmlNode* ANode, std::string_view Nome, const std::string& ATexto,
                                     std::string_view AOutro, double AValor, TVexaTipoCampo Tipo) {
  // ANode is dereferenced for its name, so an alert can be recorded only with an element at hand.
  AlertarValor(ANode->LocalName(), Nome, ATexto, ValorEmLugar(AOutro, AValor, Tipo), AValor == 0);
}

void TNFSeRClass::AlertarValorIlegivel(std::string_view AElemento, std::string_view Nome, const std::string& ATexto) {
  AlertarValor(std::string(AElemento), Nome, ATexto, ValorEmLugar({}, 0, tcDe2), true);
}

void TNFSeRClass::AlertarValor(std::string AElemento, std::string_view Nome, const std::string& ATexto,
                               const std::string& ALido, bool ALidoComoZero) {
  std::string linha = "Valor ilegível em " + AElemento + "/" + std::string(Nome);
  // Must come before the push to ListaDeAlertas, whose current size is the index the new line will
  // get. The length of linha at this point marks the end of "<element>/<child>", where the invoice
  // number is inserted later.
  FValoresIlegiveis.push_back(
      {ListaDeAlertas.size(), linha.size(), std::move(AElemento), std::string(Nome), ATexto, ALidoComoZero});
  ListaDeAlertas.push_back(std::move(linha) + ": \"" + ATexto + "\" (" + ALido + ")");
}

void TNFSeRClass::ValorTomadoDeOutroElemento(std::string_view AElemento, std::string_view Nome,
                                             std::string_view AOutro, double AValor, TVexaTipoCampo Tipo) {
  // Searched from the newest back, so that with repeated elements of the same name the one just
  // read is changed.
  for (auto it = FValoresIlegiveis.rbegin(); it != FValoresIlegiveis.rend(); ++it)
    if (!it->Tomado && it->Elemento == AElemento && it->Nome == Nome) {
      // A replacement of 0 changes nothing: the line goes on saying "lido como 0".
      if (AValor == 0 || it->Linha >= ListaDeAlertas.size()) return;
      it->LidoComoZero = false;
      // The text up to Posicao is kept and only the tail is rebuilt, so Posicao stays right for
      // the number inserted later.
      ListaDeAlertas[it->Linha] = ListaDeAlertas[it->Linha].substr(0, it->Posicao) + ": \"" + it->Texto + "\" (" +
                                  ValorEmLugar(AOutro, AValor, Tipo) + ")";
      return;
    }
}

bool TNFSeRClass::ValorDeclarado(const TVexaXmlNode* ANode, std::string_view Nome) {
  std::string ilegivel;
  vexa::LerDec(ANode, Nome, tcDe4, &ilegivel);
  // A stated 0 counts as declared, while an empty element or an unreadable text does not. The
  // amount itself is thrown away here.
  return ilegivel.empty() && TemValor(ANode, Nome);
}

// RetencoesFederais must be summed beforehand. With services 1000, federal withholdings 50, ISS
// withheld 20 and an unconditional discount of 30, the net is 900.
double TNFSeRClass::LiquidoCalculado(const TValores& v) {
  return v.ValorServicos - v.RetencoesFederais - v.OutrasRetencoes - v.ValorIssRetido - v.DescontoIncondicionado -
         v.DescontoCondicionado;
}

double TNFSeRClass::BaseCalculada(const TValores& v) {
  return v.ValorServicos - v.ValorDeducoes - v.DescontoIncondicionado;
}

// Aliquota must already be a percentage: 1000 at 2.5 gives 25, whereas the fraction 0.025 would
// give 0.25.
double TNFSeRClass::IssCalculado(const TValores& v) { return v.ValorServicos * v.Aliquota / 100; }

// The sum replaces the old total, so calling it again after one of the parts changed is harmless.
void TNFSeRClass::SomarRetencoesFederais(TValores& v) {
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll + v.ValorCpp;
}

void TNFSeRClass::CompletarLiquido(TValores& v, bool ALiquidoDeclarado) {
  if (ALiquidoDeclarado) return;
  v.ValorLiquidoNfse = LiquidoCalculado(v);
  AlertarValorCalculado("ValorLiquidoNfse", v.ValorLiquidoNfse, kComoLiquido);
}

void TNFSeRClass::TotalizarValores(TValores& v, bool ALiquidoDeclarado) {
  // Comes first because CompletarLiquido subtracts the total it sets.
  SomarRetencoesFederais(v);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  CompletarLiquido(v, ALiquidoDeclarado);
}

void TNFSeRClass::AlertarValorCalculado(std::string_view ACampo, double AValor, std::string_view AComo) {
  // tpXML has to be set before any totals are computed, or the alert is lost or recorded for an
  // RPS.
  if (tpXML != txmlNFSe) return;
  std::string linha = std::string(kValorCalculado) + std::string(ACampo);
  const size_t posicao = linha.size();
  linha += ": " + ValorBr(AValor, tcDe2) + " (" + std::string(AComo) + ")";
  // Computed again (a list of services read entry by entry): one alert, the last amount.
  for (const TValorIlegivel& a : FValoresIlegiveis)
    if (a.Elemento.empty() && a.Nome == ACampo && a.Linha < ListaDeAlertas.size()) {
      // The line is replaced where it stands. The text before the amount depends only on the
      // field, so the stored Posicao still fits. An empty Elemento is what tells these entries
      // from the unreadable ones.
      ListaDeAlertas[a.Linha] = std::move(linha);
      return;
    }
  // Named by its NFS-e once the document is read, as the alerts of unreadable amounts.
  FValoresIlegiveis.push_back({ListaDeAlertas.size(), posicao, {}, std::string(ACampo), {}, false});
  ListaDeAlertas.push_back(std::move(linha));
}

bool AlertaDeValorIlegivel(std::string_view ADescricao, std::string_view ANome, std::string_view ANumero) {
  // The same wording as AlertarValor writes; a change to one must be made in the other, or the
  // alerts are no longer recognised.
  constexpr std::string_view kInicio = "Valor ilegível em ";
  if (ADescricao.substr(0, kInicio.size()) != kInicio || ANome.empty() || ANumero.empty()) return false;
  // The slash and the closing colon and quote bound both names: "Iss" does not match "ValorIss",
  // nor number 12 match 123. The number is in the line only after ConcluirAlertasDeValores.
  const std::string trecho = "/" + std::string(ANome) + " da NFS-e " + std::string(ANumero) + ": \"";
  return ADescricao.find(trecho, kInicio.size()) != std::string_view::npos;
}

bool AlertaDeValorCalculado(std::string_view ADescricao) {
  return ADescricao.substr(0, kValorCalculado.size()) == kValorCalculado;
}

void TNFSeRClass::ValorTomadoDeOutroElemento(std::string_view AElemento, std::string_view Nome) {
  for (auto it = FValoresIlegiveis.rbegin(); it != FValoresIlegiveis.rend(); ++it)
    if (!it->Tomado && it->Elemento == AElemento && it->Nome == Nome) {
      // Only marked here. Erasing the line now would shift the indexes held by later entries, so
      // ConcluirAlertasDeValores does it.
      it->Tomado = true;
      return;
    }
}

void TNFSeRClass::ConcluirAlertasDeValores(std::vector<TValorLidoComoZero>* ALidosComoZero) {
  // Emptied before the early return, so a second call for the same read gives an empty list, not
  // the earlier results.
  if (ALidosComoZero) ALidosComoZero->clear();
  if (FValoresIlegiveis.empty()) return;
  const std::string nfse = NFSe && !NFSe->Numero.empty() ? " da NFS-e " + NFSe->Numero : std::string();
  // From the last line back, so that a line dropped moves none of those still to do.
  for (auto it = FValoresIlegiveis.rbegin(); it != FValoresIlegiveis.rend(); ++it) {
    if (it->Linha >= ListaDeAlertas.size()) continue;
    if (it->Tomado) {
      ListaDeAlertas.erase(ListaDeAlertas.begin() + static_cast<std::ptrdiff_t>(it->Linha));
      continue;
    }
    // The number goes in before the line is copied below, so the caller's copy names the invoice
    // too.
    ListaDeAlertas[it->Linha].insert(it->Posicao, nfse);
    if (it->LidoComoZero && ALidosComoZero)
      ALidosComoZero->push_back({it->Elemento + "/" + it->Nome, std::move(it->Texto), ListaDeAlertas[it->Linha]});
  }
  // The loop ran backwards; this brings back the order of the alerts.
  if (ALidosComoZero) std::reverse(ALidosComoZero->begin(), ALidosComoZero->end());
  FValoresIlegiveis.clear();
}

std::string TNFSeRClass::RestaurarQuebras(const std::string& Texto, const std::string& Quebra) {
  return Quebra.empty() ? Texto : FastStringReplace(Texto, Quebra, "\r\n", rfReplaceAll);
}

std::string TNFSeRClass::RestaurarQuebras(const std::string& Texto) const {
  return RestaurarQuebras(Texto, FpQuebradeLinha);
}

TNFSeRClass::TDocumentoLido::TDocumentoLido(TNFSeRClass& ALeitor) : FDocumento(ALeitor.Document()) {
  try {
    FDocumento.Clear();
    FDocumento.LoadFromXml(ALeitor.Arquivo);
    FRaiz = FDocumento.Root();
    if (!FRaiz) throw Exception("Arquivo xml vazio.");
  } catch (...) {
    // A destructor does not run for an object whose constructor threw, so a failed load has to
    // empty the document here.
    FDocumento.Clear();
    throw;
  }
}

// Nodes reached through Raiz() are gone after this. As the document belongs to the reader, a
// second TDocumentoLido on the same reader would also empty the first one's.
TNFSeRClass::TDocumentoLido::~TDocumentoLido() { FDocumento.Clear(); }

bool TNFSeRClass::TipodeXMLLeitura(const std::string& aArquivo) { return TemElementoInfNfse(aArquivo); }

bool TNFSeRClass::TipodeXMLDoNo(const TVexaXmlNode& ANo) {
  return Arquivo.empty() ? TemElementoInfNfse(ANo) : TipodeXMLLeitura(Arquivo);
}

std::string TNFSeRClass::NormatizarXml(const std::string& aXml) { return TextoParaLeitura(aXml); }

void TNFSeRClass::PrepararLeitura(std::string_view AClasse) {
  if (!NFSe || !FPAOwner()) throw Exception(std::string(AClasse) + ".LerXml: NFSe ou provedor não informado");
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  // Replaces the received text, so whatever reads Arquivo from here on sees the normalised form.
  Arquivo = NormatizarXml(Arquivo);
}

bool TNFSeRClass::LerIni() {
  TMemIniFile ini;
  CarregarIni(ini);
  const std::string tipo = ini.ReadString("IdentificacaoNFSe", "TipoXML", "");
  // Compared letter for letter. The result of LerIniNfse is not used, so the answer is true even
  // where the base version read nothing.
  if (!tipo.empty() && tipo != "RPS")
    LerIniNfse(ini);
  else
    LerIniRps(ini);
  return true;
}

bool TNFSeRClass::LerIniNfse(TMemIniFile&) { return false; }

bool TNFSeRClass::LerIniFormaPropria() {
  // Called for its check alone: without a provider it raises before any INI is loaded.
  ProvedorIni();
  TNFSe& n = NFSeIni();
  TMemIniFile ini;
  CarregarIni(ini);
  // Unlike LerIni, only the exact "NFSE" selects the invoice form; "NFSe" is read as an RPS. Both
  // tpXML fields are set before the sections are read.
  tpXML = ini.ReadString("IdentificacaoNFSe", "TipoXML", "") == "NFSE" ? txmlNFSe : txmlRPS;
  n.tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerIniNfse(ini);
  else
    LerIniRps(ini);
  return true;
}

std::string TNFSeRClass::NormatizarItemListaServico(std::string_view Codigo) {
  if (LengthNativeString(Codigo) > 5) return std::string(Codigo);
  const std::string d = OnlyNumber(Codigo);
  int64_t n = d.empty() ? 0 : StrToInt64Def(d, 0);
  // A number below 100 is an item without subitem: "14" becomes 1401 and then "14.01", while
  // "7.02" has the digits 702 and gives "07.02".
  if (n < 100) n = n * 100 + 1;
  const std::string s = IntToStrZero(n, 4);
  return s.substr(0, 2) + "." + s.substr(2, 2);
}

std::string TNFSeRClass::NormatizarCodigoMunicipio(std::string_view Codigo) {
  if (LengthNativeString(Codigo) > 6) return std::string(Codigo);
  // Copy counts from 1, so this is all after the two leading characters: "355030" leaves "5030",
  // padded to "05030", and gives "3505030". A 7-character code was already returned unchanged.
  const std::string resto = Copy(Codigo, 3, 5);
  const int64_t n = StrToInt64Def(Trim(resto), 0);
  return Copy(Codigo, 1, 2) + IntToStrZero(n, 5);
}

double TNFSeRClass::NormatizarAliquota(double Aliquota) { return TNFSeWClass::NormatizarAliquota(Aliquota, false); }

void TNFSeRClass::LerParamsTabIni(bool ApenasSeNaoLido) {
  if (ApenasSeNaoLido && FTabLida) return;
  const std::string externo = FProvider ? Trim(FProvider->GetConfigGeral().IniTabServicos) : std::string();
  FTabServicos = TTabServicos::Carregar(externo);
  // Set only after the load succeeded, so a load that raised is tried again on the next call.
  FTabLida = true;
}

std::string TNFSeRClass::ItemListaServicoDescricao(std::string_view Codigo) {
  // The external table is asked by digits alone ("07.02" as "0702"); the service list gets the
  // code as given and is loaded on first use.
  if (FProvider && FProvider->GetConfigGeral().TabServicosExt) return ObterDescricaoServico(OnlyNumber(Codigo));
  LerParamsTabIni(true);
  return FTabServicos->Descricao(Codigo);
}

std::string TNFSeRClass::ObterNomeMunicipioUF(int ACodigoMunicipio, std::string& xUF) const {
  return ObterNomeMunicipioCatalogo(IniParams, ACodigoMunicipio, xUF);
}

std::string TNFSeRClass::NomeMunicipioUFCatalogo(int ACodigoMunicipio) const {
  if (ACodigoMunicipio <= 0) return {};
  std::string uf;
  const std::string nome = Trim(ObterNomeMunicipioUF(ACodigoMunicipio, uf));
  uf = Trim(uf);
  if (nome.empty()) return {};
  return uf.empty() ? nome : nome + "/" + uf;
}

int TNFSeRClass::ObterCodigoMunicipio(std::string_view ANome, std::string_view AUF) const {
  return ObterCodigoMunicipioCatalogo(IniParams, ANome, AUF);
}

std::string TNFSeRClass::NomeMunicipioLido(std::string_view AElemento, const std::string& ACodigo, std::string& xUF) {
  // A code without digits is looked up as 0.
  const std::string nome = ObterNomeMunicipioUF(static_cast<int>(StrToIntDef(OnlyNumber(ACodigo), 0)), xUF);
  if (nome.empty() && IniParams && !Trim(ACodigo).empty()) AlertarCodigo(AElemento, ACodigo);
  return nome;
}

// Counts only the kind of bracket that opens first: in "Itens: [{a}] obs" the '[' opens, the
// braces are ignored and "[{a}]" is returned. Brackets inside quoted text count as well, and a
// group that never closes gives the whole text.
std::string TNFSeRClass::ExtrairLista(const std::string& ADiscriminacao) {
  if (ADiscriminacao.empty()) return {};
  const auto ini = ADiscriminacao.find_first_of("[{");
  if (ini == std::string::npos) return ADiscriminacao;
  const char abre = ADiscriminacao[ini];
  const char fecha = abre == '[' ? ']' : '}';
  int nivel = 0;
  for (size_t i = ini; i < ADiscriminacao.size(); ++i) {
    if (ADiscriminacao[i] == abre)
      ++nivel;
    else if (ADiscriminacao[i] == fecha && --nivel == 0)
      return ADiscriminacao.substr(ini, i - ini + 1);
  }
  return ADiscriminacao;
}

void TNFSeRClass::VerificarSeConteudoEhLista(const std::string& aDiscriminacao) {
  // The provider outlives the read, so the flag is cleared first; otherwise a list in an earlier
  // document would still show for this one.
  if (FProvider) FProvider->GetConfigGeral().DetalharServico = false;
  const std::string lista = ExtrairLista(aDiscriminacao);
  // Both kinds of bracket are required, so a plain description with a remark in square brackets is
  // not taken for a list.
  const bool ehLista = lista.find('[') != std::string::npos && lista.find(']') != std::string::npos &&
                       lista.find('{') != std::string::npos && lista.find('}') != std::string::npos;
  if (!ehLista) return;
  if (FProvider) FProvider->GetConfigGeral().DetalharServico = true;
  // A quote followed by a colon ends a JSON member name; the tabulated form joins name and value
  // with '='.
  if (lista.find("\":") != std::string::npos)
    LerListaJson(lista);
  else
    LerListaTabulada(lista);
}

void TNFSeRClass::LerListaJson(const std::string& aDiscriminacao) {
  if (!NFSe) return;
  // The array is wrapped as member "a" because the parser is asked for an object.
  auto json = TVexaJSONObject::Parse("{\"a\": " + aDiscriminacao + "}");
  TVexaJSONArray* arr = json->GetAsJSONArray("a");
  if (!arr) return;
  auto& servico = NFSe->Servico;
  for (int i = 0; i < arr->Count(); ++i) {
    TVexaJSONObject* o = arr->GetItemAsJSONObject(i);
    auto* it = servico.ItemServico.New();
    std::string codigo = o->GetAsString("ItemServico");
    // An item without a code takes the service's own, so ItemListaServico of the service must be
    // read before the list.
    if (codigo.empty()) codigo = servico.ItemListaServico;
    it->ItemListaServico = NormatizarItemListaServico(codigo);
    it->xItemListaServico = ItemListaServicoDescricao(it->ItemListaServico);
    it->Descricao = o->GetAsString("Descricao");
    it->ValorUnitario = o->GetAsCurrency("ValorUnitario");
    it->Quantidade = o->GetAsCurrency("Quantidade");
    it->ValorTotal = o->GetAsCurrency("ValorTotal");
    it->BaseCalculo = o->GetAsCurrency("ValorBaseCalculo");
    it->Aliquota = o->GetAsCurrency("Aliquota");
    it->ValorISS = o->GetAsCurrency("ValorISS");
    // The defaults build on one another and must stay in this order. Unit price 50, quantity 2 and
    // rate 5 with nothing else stated give total 100, base 100 and ISS 5. A stated 0 cannot be
    // told from a missing amount and is computed too.
    if (it->ValorTotal == 0) it->ValorTotal = it->ValorUnitario * it->Quantidade;
    if (it->BaseCalculo == 0) it->BaseCalculo = it->ValorTotal;
    it->ValorBCINSS = it->BaseCalculo;
    if (it->ValorISS == 0) it->ValorISS = it->BaseCalculo * it->Aliquota / 100;
  }
}

void TNFSeRClass::LerListaTabulada(const std::string& aDiscriminacao) {
  if (!NFSe) return;
  std::string s = aDiscriminacao;
  // Repeated until no doubled opening is left, since one pass over a triple opening can leave a
  // double. Each replacement shortens the text, so the loop ends.
  while (s.find("{[[Descricao={[[Descricao=") != std::string::npos)
    s = FastStringReplace(s, "{[[Descricao={[[Descricao=", "{[[Descricao=", rfReplaceAll);
  const auto corte = s.find("]]}][");
  // A further list follows directly; the 3 characters kept are the "]]}" that closes the last item
  // of the first one.
  if (corte != std::string::npos) s.resize(corte + 3);

  auto& servico = NFSe->Servico;
  size_t pos = 0;
  for (;;) {
    const std::string descricao = LerCampoTabulado(s, "Descricao", pos);
    // Ends the list when no further description is found, and also at an item whose description is
    // empty.
    if (descricao.empty()) break;
    // Fields are sought onwards from the previous one through the shared pos, so these reads must
    // follow the order in which the text carries the fields.
    std::string codigo = LerCampoTabulado(s, "ItemServico", pos);
    if (codigo.empty()) codigo = servico.ItemListaServico;
    const double quantidade = NumeroTabulado(LerCampoTabulado(s, "Quantidade", pos));
    const double unitario = NumeroTabulado(LerCampoTabulado(s, "ValorUnitario", pos));
    const double valorServico = NumeroTabulado(LerCampoTabulado(s, "ValorServico", pos));
    double base = NumeroTabulado(LerCampoTabulado(s, "ValorBaseCalculo", pos));
    const double aliquota = NumeroTabulado(LerCampoTabulado(s, "Aliquota", pos));
    const double iss = NumeroTabulado(LerCampoTabulado(s, "ValorISS", pos));

    auto* it = servico.ItemServico.New();
    it->Descricao = descricao;
    it->ItemListaServico = NormatizarItemListaServico(codigo);
    it->xItemListaServico = ItemListaServicoDescricao(it->ItemListaServico);
    it->Quantidade = quantidade;
    it->ValorUnitario = unitario;
    it->ValorTotal = valorServico;
    it->Aliquota = aliquota;
    it->ValorISS = iss;
    if (it->ValorTotal == 0) it->ValorTotal = it->ValorUnitario * it->Quantidade;
    if (base == 0) base = it->ValorTotal;
    it->ValorBCINSS = base;
    it->BaseCalculo = base;
    if (it->ValorISS == 0) it->ValorISS = it->BaseCalculo * it->Aliquota / 100;
  }
}

void TNFSeRClass::LerCampoLink() {
  if (!NFSe || !NFSe->Link.empty()) return;
  const std::string& outras = NFSe->OutrasInformacoes;
  const std::string minusculo = LowerCase(outras);  // ASCII mapping: byte positions stay
  auto p = minusculo.find("http://");
  if (p == std::string::npos) p = minusculo.find("https://");
  std::string link;
  if (p != std::string::npos) {
    const auto f = outras.find(' ', p);
    link = outras.substr(p, f == std::string::npos ? std::string::npos : f - p);
  } else {
    link = LerLinkURL();
  }
  NFSe->Link = Trim(link);
}

std::string TNFSeRClass::LerLinkURL() {
  if (!NFSe || !FProvider) return {};
  TLinkNFSeParam param;
  const auto& g = FProvider->GetConfigGeral();
  const auto& ws = FProvider->GetConfigWebServices();
  // Production is passed as 0 and any other environment as 1, with the link texts of both
  // environments.
  param.Ambiente = g.Ambiente == taProducao ? 0 : 1;
  param.ProLinkURL = ws.Producao().LinkURL;
  param.HomLinkURL = ws.Homologacao().LinkURL;
  param.xMunicipio = g.xMunicipio;
  return NFSe->LinkNFSe(&param);
}

}  // namespace vexa
