/*
 * Turns the XML text in Arquivo into fields of the invoice NFSe, for an RPS or an NFS-e. LerXml
 * checks its preconditions, parses the text, tells the kind by the root's children and hands the
 * root to LerXmlRps or LerXmlNfse, which share the helpers for the taker, withholdings, deductions
 * and items. The RPS branch mostly stores what it reads, while the NFS-e branch guards many fields
 * so that values already in the invoice survive. The NFS-e branch ends by deriving the nature of
 * operation and the amounts from fields the earlier steps filled, so those calls must stay last.
 */
#include "ISSDSF.LerXml.hpp"

#include <array>

#include "ISSDSF.GravarXml.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The layout's TOM code of a place abroad and the IBGE code it stands for.
constexpr int64_t kLerTOMExterior = 9999;
constexpr const char* kLerIBGEExterior = "9999999";

// The NFS-e rules; the first value is the one of a text outside the table.
constexpr std::array<std::string_view, 2> kLerSituacaoRPS{"N", "C"};
// Texts and values pair by position, so a new code goes into both arrays at the same index.
// Putting another value first would change what an unknown text of an NFS-e means.
constexpr std::array<TStatusRPS, 2> kLerSituacaoRPSValores{srNormal, srCancelado};

// "A" leads the table so that an NFS-e with an absent or unknown text counts as not withheld.
constexpr std::array<std::string_view, 2> kLerTipoRecolhimento{"A", "R"};
constexpr std::array<TnfseSituacaoTributaria, 2> kLerTipoRecolhimentoValores{stNormal, stRetencao};

constexpr std::array<std::string_view, 2> kLerTributavel{"N", "S"};
constexpr std::array<TnfseSimNao, 2> kLerTributavelValores{snNao, snSim};

// The writer's "Despesas com Subempreitada" and the older "Despesas com Sub-empreitada".
constexpr std::array<std::string_view, 6> kLerTipoDeducao{"",
                                                          "Despesas com Materiais",
                                                          "Despesas com Subempreitada",
                                                          "Despesas com Sub-empreitada",
                                                          "Deducao de Valor",
                                                          "Servicos de Veiculacao e Divulgacao"};
// Positions 2 and 3 hold the same value because two spellings of one text are accepted. The empty
// text at position 0 pairs with tdNenhum, which is also the fallback.
constexpr std::array<TTipoDeducao, 6> kLerTipoDeducaoValores{tdNenhum,        tdMateriais, tdSubEmpreitada,
                                                             tdSubEmpreitada, tdValor,     tdVeiculacao};

}  // namespace

// ---------------------------------------------------------------------------------------
// Codes

TStatusRPS TNFSeR_ISSDSF::StrToSituacaoRPS(std::string_view s, TtpXML ATipo) {
  // The comparison is exact, so for an RPS both "n" and an absent element give srCancelado.
  if (ATipo == txmlRPS) return s == "N" ? srNormal : srCancelado;
  bool ok;
  // The flag is dropped on purpose of the fallback: an unknown text has a valid meaning here, so
  // callers get a value and no sign of failure.
  return StrToEnumerado<TStatusRPS>(ok, s, kLerSituacaoRPS, kLerSituacaoRPSValores);
}

// LerXmlRps asks this virtual method and not the static conversion, so an override changes how an
// RPS is read without touching the provider's own use of the codes.
TStatusRPS TNFSeR_ISSDSF::SituacaoDoRps(std::string_view s) const { return StrToSituacaoRPS(s, txmlRPS); }

TnfseSituacaoTributaria TNFSeR_ISSDSF::StrToTipoRecolhimento(std::string_view s, TtpXML ATipo) {
  // LerXmlRps passes the text in upper case, so an "a" in the document arrives as "A" and is
  // stNormal, while an absent element arrives empty and is stRetencao.
  if (ATipo == txmlRPS) return s == "A" ? stNormal : stRetencao;
  bool ok;
  return StrToEnumerado<TnfseSituacaoTributaria>(ok, s, kLerTipoRecolhimento, kLerTipoRecolhimentoValores);
}

TnfseSimNao TNFSeR_ISSDSF::StrToTributavel(std::string_view s) {
  bool ok;
  return StrToEnumerado<TnfseSimNao>(ok, s, kLerTributavel, kLerTributavelValores);
}

TTipoDeducao TNFSeR_ISSDSF::StrToTipoDeducao(std::string_view s) {
  bool ok;
  return StrToEnumerado<TTipoDeducao>(ok, s, kLerTipoDeducao, kLerTipoDeducaoValores);
}

std::string TNFSeR_ISSDSF::CodigoIBGE(std::string_view TOM) {
  int64_t valor = 0;
  // The code is compared as a number after trimming, so " 9999 " matches too. A text that is no
  // number fails the first test and goes on to the catalogue conversion.
  if (TryStrToInt64(Trim(TOM), valor) && valor == kLerTOMExterior) return kLerIBGEExterior;
  return CodTOMToCodIBGE(Trim(TOM));
}

// ---------------------------------------------------------------------------------------
// Entry

void TNFSeR_ISSDSF::Configuracao() {
  TNFSeRClass::Configuracao();
  // Added after the base call, so the base's own element names stay in the list.
  ElementosNota.push_back("RPS");
}

bool TNFSeR_ISSDSF::LerXml() {
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  // The code conversions go through the provider.
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_ISSDSF.LerXml: NFSe ou provedor não informado");
  LerParamsTabIni(true);
  // Arquivo itself is replaced by the normalized text, so that is what the reader holds after the
  // call.
  Arquivo = NormatizarXml(Arquivo);

  // Drops the tree of an earlier reading before this one is loaded.
  Document().Clear();
  Document().LoadFromXml(Arquivo);
  const TVexaXmlNode* raiz = Document().Root();
  if (!raiz) throw Exception("Arquivo xml vazio.");
  // The kind must be settled before any field is read, because it selects the branch and with it
  // the rules for the codes.
  tpXML = Filho(raiz, "NumeroNota") || Filho(raiz, "NumeroNFe") ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  const bool r = tpXML == txmlNFSe ? LerXmlNfse(raiz) : LerXmlRps(raiz);
  // The nodes belong to the document, so it is emptied after the branch has returned. Pointers to
  // nodes must not be kept beyond this point.
  Document().Clear();
  return r;
}

// ---------------------------------------------------------------------------------------
// Pieces shared by the RPS and the NFS-e

void TNFSeR_ISSDSF::LerIdentificacaoEnderecoTomador(const TVexaXmlNode* ANode) {
  auto& t = NFSe->Tomador;
  t.RazaoSocial = LerStr(ANode, "RazaoSocialTomador");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "InscricaoMunicipalTomador");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "CPFCNPJTomador");
  t.IdentificacaoTomador.DocEstrangeiro = LerStr(ANode, "DocTomadorEstrangeiro");
  t.Endereco.TipoLogradouro = LerStr(ANode, "TipoLogradouroTomador");
  t.Endereco.Endereco = LerStr(ANode, "LogradouroTomador");
  t.Endereco.Numero = LerStr(ANode, "NumeroEnderecoTomador");
  t.Endereco.Complemento = LerStr(ANode, "ComplementoEnderecoTomador");
  t.Endereco.TipoBairro = LerStr(ANode, "TipoBairroTomador");
}

void TNFSeR_ISSDSF::LerCidadeTomador(const TVexaXmlNode* ANode) {
  auto& e = NFSe->Tomador.Endereco;
  const std::string cidade = LerStr(ANode, "CidadeTomador");
  // Without a text the code already in the invoice stays and drives the name lookup below.
  if (!cidade.empty()) e.CodigoMunicipio = CodigoIBGE(cidade);
  std::string uf;
  // A code that is empty or not numeric is looked up as 0. The lookup also fills uf, which is
  // applied at the end.
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
  // A place the catalogue does not name (abroad) keeps the name the document gives.
  if (e.xMunicipio.empty()) e.xMunicipio = LerStr(ANode, "CidadeTomadorDescricao");
  // A state already in the invoice wins over the catalogue's.
  if (e.UF.empty()) e.UF = uf;
}

// Overwrites the amounts and the rates together. LerXmlNfse sums the amounts afterwards, so it
// must call this first.
void TNFSeR_ISSDSF::LerRetencoes(const TVexaXmlNode* ANode) {
  auto& v = NFSe->Servico.Valores;
  v.ValorPis = LerDec(ANode, "ValorPIS");
  v.ValorCofins = LerDec(ANode, "ValorCOFINS");
  v.ValorInss = LerDec(ANode, "ValorINSS");
  v.ValorIr = LerDec(ANode, "ValorIR");
  v.ValorCsll = LerDec(ANode, "ValorCSLL");
  v.AliquotaPis = LerDec(ANode, "AliquotaPIS", tcDe4);
  v.AliquotaCofins = LerDec(ANode, "AliquotaCOFINS", tcDe4);
  v.AliquotaInss = LerDec(ANode, "AliquotaINSS", tcDe4);
  v.AliquotaIr = LerDec(ANode, "AliquotaIR", tcDe4);
  v.AliquotaCsll = LerDec(ANode, "AliquotaCSLL", tcDe4);
}

void TNFSeR_ISSDSF::LerDeducoes(const TVexaXmlNode* ANode) {
  const auto lista = Filhos(Filho(ANode, "Deducoes"), "Deducao");
  // With no deduction in the document the list and the total of the invoice stay as they are.
  if (lista.empty()) return;
  auto& deducoes = NFSe->Servico.Deducao;
  auto& v = NFSe->Servico.Valores;
  deducoes.Clear();
  // An interim value: the total is not summed in the loop but assigned after it, from the XML
  // nodes. That makes this step independent of whether LerItens has already run.
  v.ValorDeducoes = 0;
  for (const TVexaXmlNode* no : lista) {
    auto& d = *deducoes.New();
    bool ok;
    d.DeducaoPor = FPAOwner()->StrToDeducaoPor(ok, LerStr(no, "DeducaoPor"));
    d.TipoDeducao = StrToTipoDeducao(LerStr(no, "TipoDeducao"));
    d.CpfCnpjReferencia = LerStr(no, "CPFCNPJReferencia");
    d.NumeroNFReferencia = LerStr(no, "NumeroNFReferencia");
    d.ValorTotalReferencia = LerDec(no, "ValorTotalReferencia");
    d.PercentualDeduzir = LerDec(no, "PercentualDeduzir");
    d.ValorDeduzir = LerDec(no, "ValorDeduzir");
  }
  // The deductions as the service counts them (one by percentage, of the items).
  v.ValorDeducoes = TNFSeW_ISSDSF::ValoresEscritos(*FPAOwner(), Filho(ANode, "Deducoes"), Filho(ANode, "Itens")).Deducoes;
}

// The services' value is the sum of the "ValorTotal" elements, not of quantity times unit price:
// items of 100.00 and 50.50 give 150.50.
void TNFSeR_ISSDSF::LerItens(const TVexaXmlNode* ANode) {
  const auto lista = Filhos(Filho(ANode, "Itens"), "Item");
  if (lista.empty()) return;
  auto& itens = NFSe->Servico.ItemServico;
  auto& v = NFSe->Servico.Valores;
  itens.Clear();
  // The loop adds to this field, so an older total has to go first.
  v.ValorServicos = 0;
  for (const TVexaXmlNode* no : lista) {
    auto& it = *itens.New();
    it.Descricao = RestaurarQuebras(LerStr(no, "DiscriminacaoServico"));
    it.Quantidade = LerDec(no, "Quantidade", tcDe4);
    it.ValorUnitario = LerDec(no, "ValorUnitario", tcDe4);
    it.ValorTotal = LerDec(no, "ValorTotal");
    it.Tributavel = StrToTributavel(LerStr(no, "Tributavel"));
    v.ValorServicos += it.ValorTotal;
  }
}

// ---------------------------------------------------------------------------------------
// RPS

bool TNFSeR_ISSDSF::LerXmlRps(const TVexaXmlNode* ARaiz) {
  TNFSe& f = *NFSe;
  auto& p = f.Prestador;
  auto& t = f.Tomador;
  auto& s = f.Servico;
  auto& v = s.Valores;

  p.RazaoSocial = LerStr(ARaiz, "RazaoSocialPrestador");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ARaiz, "InscricaoMunicipalPrestador");
  // Area code and number are joined without a separator: "61" and "33334444" become "6133334444".
  p.Contato.Telefone = LerStr(ARaiz, "DDDPrestador") + LerStr(ARaiz, "TelefonePrestador");
  f.IdentificacaoRps.Serie = LerStr(ARaiz, "SerieRPS");
  f.IdentificacaoRps.Numero = LerStr(ARaiz, "NumeroRPS");
  f.IdentificacaoRps.Tipo = trRPS;
  f.DataEmissaoRps = LerData(ARaiz, "DataEmissaoRPS", tcDatHor);
  f.StatusRps = SituacaoDoRps(LerStr(ARaiz, "SituacaoRPS"));
  f.RpsSubstituido.Serie = LerStr(ARaiz, "SerieRPSSubstituido");
  f.RpsSubstituido.Numero = LerStr(ARaiz, "NumeroRPSSubstituido");
  f.NfseSubstituida = LerStr(ARaiz, "NumeroNFSeSubstituida");
  f.SeriePrestacao = LerStr(ARaiz, "SeriePrestacao");

  LerIdentificacaoEnderecoTomador(ARaiz);
  t.Endereco.Bairro = LerStr(ARaiz, "BairroTomador");
  LerCidadeTomador(ARaiz);
  t.Endereco.CEP = LerStr(ARaiz, "CEPTomador");
  t.Contato.Email = LerStr(ARaiz, "EmailTomador");
  t.Contato.Telefone = LerStr(ARaiz, "DDDTomador") + LerStr(ARaiz, "TelefoneTomador");

  // Upper case is needed before StrToTipoRecolhimento, further down, compares the text exactly.
  f.TipoRecolhimento = UpperCase(LerStr(ARaiz, "TipoRecolhimento"));
  f.ConstrucaoCivil.Endereco.CodigoMunicipio = LerStr(ARaiz, "InscricaoMunicipalObra");
  // What the writer writes comes back, so an RPS read and written again is the same.
  f.ConstrucaoCivil.CodigoObra = LerStr(ARaiz, "ServicoObra");
  s.CodigoCnae = LerStr(ARaiz, "CodigoAtividade");
  // Presence is tested here, not text: an empty element clears the service code and an absent one
  // keeps it.
  if (Filho(ARaiz, "CodigoServico")) s.ItemListaServico = LerStr(ARaiz, "CodigoServico");
  const std::string municipio = LerStr(ARaiz, "MunicipioPrestacao");
  if (!municipio.empty()) s.CodigoMunicipio = CodigoIBGE(municipio);
  p.Endereco.xMunicipio = LerStr(ARaiz, "MunicipioPrestacaoDescricao");
  bool ok;
  s.Operacao = StrToOperacao(ok, LerStr(ARaiz, "Operacao"));
  s.Tributacao = FPAOwner()->StrToTributacao(ok, LerStr(ARaiz, "Tributacao"));
  v.Aliquota = LerDec(ARaiz, "AliquotaAtividade", tcDe4);
  v.IssRetido = StrToTipoRecolhimento(f.TipoRecolhimento, txmlRPS);
  LerRetencoes(ARaiz);
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ARaiz, "DescricaoRPS"));
  f.MotivoCancelamento = LerStr(ARaiz, "MotCancelamento");
  f.Intermediario.Identificacao.CpfCnpj = LerStr(ARaiz, "CPFCNPJIntermediario");

  // The RPS branch ends with the lists; it derives neither the net value nor the tax base.
  LerDeducoes(ARaiz);
  LerItens(ARaiz);
  return true;
}

// ---------------------------------------------------------------------------------------
// NFS-e

bool TNFSeR_ISSDSF::LerXmlNfse(const TVexaXmlNode* ARaiz) {
  // A null root changes nothing and still counts as success.
  if (!ARaiz) return true;
  TNFSe& f = *NFSe;
  auto& p = f.Prestador;
  auto& t = f.Tomador;
  auto& s = f.Servico;
  auto& v = s.Valores;
  // Treats an absent element and an empty one alike, so that neither erases a value the invoice
  // already has.
  auto temTexto = [&](const char* Nome) { return !LerStr(ARaiz, Nome).empty(); };

  f.Numero = LerStr(ARaiz, "NumeroNota");
  if (f.Numero.empty()) f.Numero = LerStr(ARaiz, "NumeroNFe");
  f.NumeroLote = LerStr(ARaiz, "NumeroLote");
  f.CodigoVerificacao = LerStr(ARaiz, "CodigoVerificacao");
  // Spelled so by some services.
  if (f.CodigoVerificacao.empty()) f.CodigoVerificacao = LerStr(ARaiz, "CodigoVerificao");

  f.DataEmissaoRps = DateOf(LerData(ARaiz, "DataEmissaoRPS", tcDat));
  f.DataEmissao = LerData(ARaiz, "DataProcessamento", tcDatHor);
  // Zero stands for no date, so a document without a processing date takes the RPS date.
  if (f.DataEmissao == 0) f.DataEmissao = f.DataEmissaoRps;
  f.Competencia = f.DataEmissaoRps;

  if (temTexto("SituacaoRPS")) f.StatusRps = StrToSituacaoRPS(LerStr(ARaiz, "SituacaoRPS"), txmlNFSe);

  // The company name decides for the whole block: without it the provider's registration and
  // telephone in the invoice are kept too.
  if (temTexto("RazaoSocialPrestador")) {
    p.RazaoSocial = LerStr(ARaiz, "RazaoSocialPrestador");
    p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ARaiz, "InscricaoMunicipalPrestador");
    p.Contato.Telefone = LerStr(ARaiz, "DDDPrestador") + LerStr(ARaiz, "TelefonePrestador");
  }

  f.IdentificacaoRps.Numero = LerStr(ARaiz, "NumeroRPS");
  f.IdentificacaoRps.Serie = LerStr(ARaiz, "SerieRPS");
  f.IdentificacaoRps.Tipo = trRPS;
  // An identifier already set is kept; otherwise it is the digits of the RPS number.
  if (f.InfID.ID.empty()) f.InfID.ID = OnlyNumber(f.IdentificacaoRps.Numero);

  if (temTexto("SeriePrestacao")) f.SeriePrestacao = LerStr(ARaiz, "SeriePrestacao");

  if (temTexto("RazaoSocialTomador")) {
    LerIdentificacaoEnderecoTomador(ARaiz);
    if (temTexto("BairroTomador")) t.Endereco.Bairro = LerStr(ARaiz, "BairroTomador");
    t.Endereco.CEP = LerStr(ARaiz, "CEPTomador");
    // Guarded because LerCidadeTomador rewrites the municipality's name even when the element has
    // no text.
    if (temTexto("CidadeTomador")) LerCidadeTomador(ARaiz);
    t.Contato.Telefone = LerStr(ARaiz, "DDDTomador") + LerStr(ARaiz, "TelefoneTomador");
    t.Contato.Email = LerStr(ARaiz, "EmailTomador");
  }

  f.TipoRecolhimento = UpperCase(LerStr(ARaiz, "TipoRecolhimento"));

  // The activity code opens the whole tax block. Without it the rate, withholdings, operation and
  // taxation already in the invoice are what the calculations below use.
  if (temTexto("CodigoAtividade")) {
    s.CodigoCnae = LerStr(ARaiz, "CodigoAtividade");
    s.CodigoTributacaoMunicipio = s.CodigoCnae;
    if (temTexto("MunicipioPrestacao")) s.CodigoMunicipio = CodigoIBGE(LerStr(ARaiz, "MunicipioPrestacao"));
    v.Aliquota = LerDec(ARaiz, "AliquotaAtividade", tcDe3);
    LerRetencoes(ARaiz);
    v.IssRetido = StrToTipoRecolhimento(f.TipoRecolhimento, txmlNFSe);
    // Summed after LerRetencoes: 6.50 of PIS, 30.00 of COFINS, 15.00 of IR and 10.00 of CSLL give
    // 61.50, which CalcularValores takes off the net value.
    v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;

    const std::string operacao = UpperCase(LerStr(ARaiz, "Operacao"));
    bool ok;
    s.Operacao = StrToOperacao(ok, operacao);
    f.DeducaoMateriais = operacao == "B" ? snSim : snNao;

    const std::string tributacao = UpperCase(LerStr(ARaiz, "Tributacao"));
    s.Tributacao = FPAOwner()->StrToTributacao(ok, tributacao);
    // This value stands unless CalcularNaturezaOperacao assigns another from the operation.
    if (tributacao == "K") f.NaturezaOperacao = no5;
    f.OptanteSimplesNacional = tributacao == "H" ? snSim : snNao;
    f.RegimeEspecialTributacao = tributacao == "M" ? retMicroempresarioIndividual : retNenhum;
  }

  if (temTexto("DescricaoRPS")) f.OutrasInformacoes = LerStr(ARaiz, "DescricaoRPS");
  // Runs outside the test above, so a text that was already in the invoice has its breaks restored
  // as well.
  f.OutrasInformacoes = RestaurarQuebras(f.OutrasInformacoes);
  if (temTexto("MotCancelamento")) f.MotivoCancelamento = LerStr(ARaiz, "MotCancelamento");
  if (temTexto("CPFCNPJIntermediario")) f.Intermediario.Identificacao.CpfCnpj = LerStr(ARaiz, "CPFCNPJIntermediario");
  f.Link = LerLink(ARaiz, "URLNotaFiscal");

  LerDeducoes(ARaiz);
  LerItens(ARaiz);
  // Needs the operation, taxation and municipality read above; CalcularValores in turn needs the
  // totals left by LerDeducoes and LerItens.
  CalcularNaturezaOperacao();
  CalcularValores();
  return true;
}

void TNFSeR_ISSDSF::CalcularNaturezaOperacao() {
  TNFSe& f = *NFSe;
  const auto& s = f.Servico;
  switch (s.Operacao) {
    case toSemDeducao:
    case toComDeducaoMateriais:
      // The provider's municipality is not read from the document, so it must be in the invoice
      // beforehand. Equal codes give no1, different ones no2.
      f.NaturezaOperacao = s.CodigoMunicipio == f.Prestador.Endereco.CodigoMunicipio ? no1 : no2;
      break;
    case toImuneIsenta:
      // An exempt or immune operation with some other taxation leaves the nature as it was.
      if (s.Tributacao == ttIsentaISS) f.NaturezaOperacao = no3;
      if (s.Tributacao == ttImune) f.NaturezaOperacao = no4;
      break;
    default:
      break;
  }
}

void TNFSeR_ISSDSF::CalcularValores() {
  auto& v = NFSe->Servico.Valores;
  // The ISS is worked out again when either amount is still zero and there is a rate: 5 percent of
  // 1000.00 gives 50.00. It is copied to the withheld amount for stRetencao alone.
  if ((v.ValorIssRetido == 0 || v.ValorIss == 0) && v.Aliquota > 0) {
    const double iss = v.Aliquota / 100 * v.ValorServicos;
    if (v.IssRetido == stRetencao) v.ValorIssRetido = iss;
    v.ValorIss = iss;
  }
  // With services of 1000.00, federal withholdings of 61.50, deductions of 200.00, withheld ISS of
  // 50.00 and no discounts, the net value is 688.50.
  v.ValorLiquidoNfse = v.ValorServicos - (v.RetencoesFederais + v.ValorDeducoes + v.DescontoCondicionado +
                                          v.DescontoIncondicionado + v.ValorIssRetido);
  // The conditional discount does not lower the base; in the same example the base is 800.00.
  v.BaseCalculo = v.ValorServicos - (v.ValorDeducoes + v.DescontoIncondicionado);
  // Both discounts count here, but deductions and withholdings do not, so the example gives
  // 1000.00.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

}  // namespace vexa
