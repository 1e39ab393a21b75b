/*
 * Turns one invoice into an "RPS" element whose first child is a digest of what the other children
 * state. GerarXml queues the plain elements, builds the deductions and items, sums the amounts
 * back from those finished nodes, and only then computes the digest and assembles everything.
 * TextoAssinatura therefore depends on FPSituacao and FPValoresEscritos having been set earlier in
 * the same run. The static helpers hold the code tables and fixed-width formats and depend only on
 * their arguments.
 */
#include "ISSDSF.GravarXml.hpp"

#include <openssl/evp.h>

#include <array>
#include <cmath>
#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

namespace {

// Occurrences of AddNode: written even when empty, or only when filled.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
// Alert identifiers of the RPS's own elements and of the deduction and item groups.
constexpr const char* kID = "#1";
constexpr const char* kIDGrupo = "#";
// Deductions and items beyond this count get an alert.
constexpr int kMaxOcorrencias = 10;
// The IBGE code of a place abroad and the layout's TOM code for it.
constexpr int kIBGEExterior = 9999999;
constexpr const char* kTOMExterior = "9999";

// Each table of texts is paired by position with a table of values: entry 0 here goes with
// srNormal, entry 1 with srCancelado. Add or reorder entries in both tables together, or codes
// will be written for the wrong value.
constexpr std::array<std::string_view, 2> kSituacaoRPS{"N", "C"};
constexpr std::array<TStatusRPS, 2> kSituacaoRPSValores{srNormal, srCancelado};

constexpr std::array<std::string_view, 2> kTipoRecolhimento{"A", "R"};
// Shares kIssRetidoValores with the table above, so one stRetencao is written as "R" in
// "TipoRecolhimento" but as "S" in the digest's text.
constexpr std::array<std::string_view, 2> kIssRetidoAssinatura{"N", "S"};
constexpr std::array<TnfseSituacaoTributaria, 2> kIssRetidoValores{stNormal, stRetencao};

constexpr std::array<std::string_view, 2> kTributavel{"S", "N"};
constexpr std::array<TnfseSimNao, 2> kTributavelValores{snSim, snNao};

// The first entry is empty on purpose: a deduction of kind tdNenhum gets an empty "TipoDeducao".
constexpr std::array<std::string_view, 5> kTipoDeducao{"", "Despesas com Materiais", "Despesas com Subempreitada",
                                                       "Deducao de Valor", "Servicos de Veiculacao e Divulgacao"};
constexpr std::array<TTipoDeducao, 5> kTipoDeducaoValores{tdNenhum, tdMateriais, tdSubEmpreitada, tdValor,
                                                          tdVeiculacao};

}  // namespace

// ---------------------------------------------------------------------------------------
// Codes and fixed-width fields

std::string TNFSeW_ISSDSF::SituacaoRPSToStr(TStatusRPS t) {
  return EnumeradoToStr<TStatusRPS>(t, kSituacaoRPS, kSituacaoRPSValores);
}

std::string TNFSeW_ISSDSF::TipoRecolhimentoToStr(TnfseSituacaoTributaria t) {
  return EnumeradoToStr<TnfseSituacaoTributaria>(t, kTipoRecolhimento, kIssRetidoValores);
}

std::string TNFSeW_ISSDSF::IssRetidoAssinatura(TnfseSituacaoTributaria t) {
  return EnumeradoToStr<TnfseSituacaoTributaria>(t, kIssRetidoAssinatura, kIssRetidoValores);
}

std::string TNFSeW_ISSDSF::TributavelToStr(TnfseSimNao t) {
  return EnumeradoToStr<TnfseSimNao>(t, kTributavel, kTributavelValores);
}

std::string TNFSeW_ISSDSF::TipoDeducaoToStr(TTipoDeducao t) {
  return EnumeradoToStr<TTipoDeducao>(t, kTipoDeducao, kTipoDeducaoValores);
}

std::string TNFSeW_ISSDSF::ValorAssinatura(double Valor) {
  // For example, 1500.5 is formatted as "1500.50", reduced to "150050" and filled to
  // "000000000150050".
  return Poem_Zeros(OnlyNumber(FormatFloat("#0.00", Valor)), 15);
}

std::string TNFSeW_ISSDSF::CodigoAtividade(std::string_view CodigoCnae) {
  // For example, "62.01-5/00" has the digits "6201500" and becomes "620150000". The digest's text
  // then zero-fills that on the left to 10, giving "0620150000".
  return PadRight(OnlyNumber(CodigoCnae), 9, U'0');
}

std::string TNFSeW_ISSDSF::CodigoTOM(std::string_view CodigoIBGE) {
  const int codigo = StrToIntDef(Trim(CodigoIBGE), 0);
  // A place abroad is answered before the lookup, because its TOM code is fixed by the layout and
  // not taken from the municipality table.
  if (codigo == kIBGEExterior) return kTOMExterior;
  return CodIBGEToCodTOM(codigo);
}

TNFSeW_ISSDSF::TTelefone TNFSeW_ISSDSF::SepararTelefone(std::string_view Telefone) {
  const std::string digitos = OnlyNumber(Telefone);
  const auto n = static_cast<int64_t>(digitos.size());
  TTelefone r;
  // Copy counts from 1. "01932654321" (11 digits) gives DDD "019" and, from position 4, number
  // "32654321"; "1932654321" (10 digits) gives "19" and the same number. Any other length leaves
  // DDD empty.
  if (n == 11) r.DDD = Copy(digitos, 1, 3);
  if (n == 10) r.DDD = Copy(digitos, 1, 2);
  r.Numero = n > 8 ? Copy(digitos, n - 7, 8) : digitos;
  return r;
}

std::string TNFSeW_ISSDSF::CalcularAssinatura(std::string_view Texto) {
  const std::string bytes = NativeStringToAnsi(Texto);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int tamanho = 0;
  // EVP_Digest returns 1 on success. The buffer has room for the largest digest, so only the first
  // tamanho bytes, 20 for SHA-1, are turned into hexadecimal.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &tamanho, EVP_sha1(), nullptr) != 1)
    throw EVexaNFSeException("TNFSeW_ISSDSF: falha ao calcular o SHA-1 da assinatura");
  return LowerCase(AsciiToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), tamanho)));
}

// ---------------------------------------------------------------------------------------
// Texts as written

std::string TNFSeW_ISSDSF::TextoEscrito(std::string_view Valor) {
  const TVexaXmlWriterOptions& opc = Opcoes();
  // Relies on the options as GerarXml left them; changing them between writing the elements and
  // computing the digest would make the signed series differ from the one written.
  return FiltrarTextoXML(opc.RetirarEspacos, Trim(Valor), opc.RetirarAcentos, true, opc.QuebraLinha);
}

std::string TNFSeW_ISSDSF::SerieRPS() const {
  const std::string& serie = NFSe->IdentificacaoRps.Serie;
  // Trimming serves only the test for emptiness: a series with surrounding blanks is returned as
  // it is, and TextoAssinatura trims it through TextoEscrito before padding.
  return Trim(serie).empty() ? "NF" : serie;
}

std::string TNFSeW_ISSDSF::ComQuebraDoProvedor(const std::string& Texto) {
  // Two steps: the marks for line breaks are first resolved to real breaks, then those are
  // replaced by the provider's text. When the provider defines no such text, the first result is
  // returned.
  std::string r = TrocarQuebraDeLinha(Texto);
  const std::string quebra = QuebraDeLinhaProvedor();
  return quebra.empty() ? r : ChangeLineBreak(r, quebra);
}

std::string TNFSeW_ISSDSF::TextoAssinatura() {
  const TNFSe& f = *NFSe;
  const auto& v = f.Servico.Valores;
  const std::string serie = FPSerieEscritaNaAssinatura ? SerieRPS() : f.IdentificacaoRps.Serie;
  // The order and widths are what the municipality recomputes, so any change here alters the
  // digest. With services of 1000 and deductions of 200, the two amount fields hold 80000 and
  // 20000, each zero-filled to 15: the net comes first, not the gross.
  return Poem_Zeros(f.Prestador.IdentificacaoPrestador.InscricaoMunicipal, 11) + PadRight(TextoEscrito(serie), 5) +
         Poem_Zeros(f.IdentificacaoRps.Numero, 12) +
         FormatDateTimeBr(f.DataEmissaoRps, "yyyymmdd") + FPAOwner()->TributacaoToStr(f.Servico.Tributacao) + " " +
         FPSituacao + IssRetidoAssinatura(v.IssRetido) +
         ValorAssinatura(FPValoresEscritos.Servicos - FPValoresEscritos.Deducoes) +
         ValorAssinatura(FPValoresEscritos.Deducoes) + Poem_Zeros(CodigoAtividade(f.Servico.CodigoCnae), 10) +
         Poem_Zeros(OnlyNumber(f.Tomador.IdentificacaoTomador.CpfCnpj), 14);
}

TNFSeW_ISSDSF::TValoresEscritos TNFSeW_ISSDSF::ValoresEscritos(IVexaNFSeXProvider& AProvedor,
                                                               const TVexaXmlNode* ADeducoes,
                                                               const TVexaXmlNode* AItens) {
  TValoresEscritos r;
  // The items must be summed completely before the deductions are visited, since a deduction by
  // percentage is taken from this total.
  for (const TVexaXmlNode* item : Filhos(AItens, "Item")) r.Servicos += LerDec(item, "ValorTotal");
  for (const TVexaXmlNode* deducao : Filhos(ADeducoes, "Deducao")) {
    bool ok;
    // Only the returned kind decides: whatever does not map to dpPercentual is counted by its
    // "ValorDeduzir".
    if (AProvedor.StrToDeducaoPor(ok, Trim(LerStr(deducao, "DeducaoPor"))) == dpPercentual) {
      // In cents, as written: the items' cents times the percentage's hundredths, over
      // 10,000, halves away from zero (exact, where a binary product is not).
      const int64_t produto = ValorEscrito(r.Servicos) * ValorEscrito(LerDec(deducao, "PercentualDeduzir"));
      // Integer division cuts toward zero, so half the divisor is added with the product's sign.
      // For example, 150.50 at 15 % is 15050 * 1500 = 22575000; adding 5000 and dividing by 10000
      // gives 2258, that is 22.58.
      const int64_t centavos = (produto + (produto < 0 ? -5000 : 5000)) / 10000;
      r.Deducoes += static_cast<double>(centavos) / 100;
    } else {
      r.Deducoes += LerDec(deducao, "ValorDeduzir");
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// The document

bool TNFSeW_ISSDSF::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_ISSDSF.GerarXml: NFSe ou provedor não informado");
  // Runs before the options below, so the decimal format and the refusal of long values hold
  // whatever the family's Configuracao sets.
  Configuracao();
  Opcoes().SuprimirDecimais = true;
  Opcoes().DecimalChar = '.';
  // The lengths below are those of the layout's lot schema: a longer value is refused.
  Opcoes().TamanhoExcedido = teErro;
  // Clearing both lists and the document lets the same writer be run again without carrying over
  // messages or nodes from the previous invoice.
  ListaDeAlertas.clear();
  ListaDeErros.clear();
  Document().Clear();

  TNFSe& f = *NFSe;
  // The prefix also keeps the identifier valid as an XML ID, which may not begin with a digit:
  // number 15 becomes "Rps_15". It is stored in the invoice even when no attribute is written
  // below.
  f.InfID.ID = "Rps_" + f.IdentificacaoRps.Numero;
  TVexaXmlNode* n = Document().SetRootElement(CreateElement("RPS"));
  const std::string& identificador = FPAOwner()->GetConfigGeral().Identificador;
  if (!identificador.empty()) n->SetAttribute(identificador, f.InfID.ID);

  // Kept in a member because it is used twice, in "SituacaoRPS" and in the digest's text, which
  // must agree.
  FPSituacao = SituacaoRPSToStr(f.StatusRps);

  const auto& s = f.Servico;
  const auto& v = s.Valores;
  const auto& p = f.Prestador;
  const auto& t = f.Tomador;
  // The elements after "Assinatura", which is the digest of what they state and comes
  // first.
  std::vector<std::unique_ptr<TVexaXmlNode>> elementos;
  // Queues the element instead of appending it to the root. The order of the calls below is the
  // order of the elements in the document.
  auto add = [&](TVexaTipoCampo Tipo, const char* Tag, int16_t Min, int16_t Max, const TVexaVariant& Valor,
                 int16_t Ocorrencias = kSempre) {
    elementos.push_back(AddNode(Tipo, kID, Tag, Min, Max, Ocorrencias, Valor));
  };

  add(tcStr, "InscricaoMunicipalPrestador", 1, 11, p.IdentificacaoPrestador.InscricaoMunicipal);
  add(tcStr, "RazaoSocialPrestador", 1, 120, p.RazaoSocial);
  add(tcStr, "TipoRPS", 1, 3, "RPS");
  add(tcStr, "SerieRPS", 1, 2, SerieRPS());
  add(tcStr, "NumeroRPS", 1, 12, f.IdentificacaoRps.Numero);
  // The whole part of the date value is the day, so the check that follows also refuses a value
  // holding only a time, such as 0.5.
  add(tcDatHor, "DataEmissaoRPS", 1, 21, f.DataEmissaoRps);
  // The digest is of the RPS's date: without one, the RPS is not to be sent.
  if (std::trunc(f.DataEmissaoRps) == 0) ListaDeErros.emplace_back("RPS/DataEmissaoRPS: Nenhum valor informado");
  add(tcStr, "SituacaoRPS", 1, 1, FPSituacao);
  // The replaced RPS's number decides for the whole group: without it, none of the three elements
  // is written, even if a series or an NFS-e number is filled.
  if (!Trim(f.RpsSubstituido.Numero).empty()) {
    const std::string& serie = f.RpsSubstituido.Serie;
    add(tcStr, "SerieRPSSubstituido", 0, 2, Trim(serie).empty() ? std::string("NF") : serie);
    // The number of the NFS-e replaced when the invoice has it, else the RPS's.
    add(tcStr, "NumeroNFSeSubstituida", 0, 12,
        Trim(f.NfseSubstituida).empty() ? f.RpsSubstituido.Numero : f.NfseSubstituida);
    add(tcStr, "NumeroRPSSubstituido", 0, 12, f.RpsSubstituido.Numero);
  }
  add(tcStr, "SeriePrestacao", 1, 2, Trim(f.SeriePrestacao).empty() ? std::string("99") : f.SeriePrestacao);
  add(tcStr, "InscricaoMunicipalTomador", 1, 11, t.IdentificacaoTomador.InscricaoMunicipal);
  add(tcStr, "CPFCNPJTomador", 1, 14, OnlyNumber(t.IdentificacaoTomador.CpfCnpj));
  add(tcStr, "RazaoSocialTomador", 1, 120, t.RazaoSocial);
  add(tcStr, "DocTomadorEstrangeiro", 0, 20, t.IdentificacaoTomador.DocEstrangeiro, kPreenchido);
  add(tcStr, "TipoLogradouroTomador", 0, 10, t.Endereco.TipoLogradouro);
  add(tcStr, "LogradouroTomador", 1, 50, t.Endereco.Endereco);
  add(tcStr, "NumeroEnderecoTomador", 1, 9, t.Endereco.Numero);
  add(tcStr, "ComplementoEnderecoTomador", 1, 30, t.Endereco.Complemento, kPreenchido);
  add(tcStr, "TipoBairroTomador", 0, 10, t.Endereco.TipoBairro);
  add(tcStr, "BairroTomador", 1, 50, t.Endereco.Bairro);
  // Left out when the municipality has no TOM code, whereas "MunicipioPrestacao" is always
  // written, even if empty.
  add(tcStr, "CidadeTomador", 1, 10, CodigoTOM(t.Endereco.CodigoMunicipio), kPreenchido);
  add(tcStr, "CidadeTomadorDescricao", 1, 50, t.Endereco.xMunicipio);
  add(tcStr, "CEPTomador", 1, 8, OnlyNumber(t.Endereco.CEP));
  add(tcStr, "EmailTomador", 1, 60, t.Contato.Email);
  add(tcStr, "InscricaoMunicipalObra", 1, 11, f.ConstrucaoCivil.Endereco.CodigoMunicipio, kPreenchido);
  add(tcStr, "ServicoObra", 1, 2, f.ConstrucaoCivil.CodigoObra, kPreenchido);
  add(tcStr, "CodigoAtividade", 1, 9, CodigoAtividade(s.CodigoCnae));
  // Both conditions are needed: a family can switch the element off through its writer settings,
  // as ISSCampinas does, whatever the version. Item "14.01" is written as "1401".
  if (FPCodigoServicoVersao101 && VersaoNFSe == ve101)
    add(tcStr, "CodigoServico", 4, 5, OnlyNumber(s.ItemListaServico), kPreenchido);
  add(tcDe4, "AliquotaAtividade", 1, 11, v.Aliquota);
  FPTipoRecolhimento = TipoRecolhimentoToStr(v.IssRetido);
  add(tcStr, "TipoRecolhimento", 1, 1, FPTipoRecolhimento);
  add(tcStr, "MunicipioPrestacao", 1, 10, CodigoTOM(s.CodigoMunicipio));
  add(tcStr, "MunicipioPrestacaoDescricao", 1, 30, p.Endereco.xMunicipio);
  add(tcStr, "Operacao", 1, 1, OperacaoToStr(s.Operacao));
  add(tcStr, "Tributacao", 1, 1, FPAOwner()->TributacaoToStr(s.Tributacao));
  add(tcDe2, "ValorPIS", 1, 15, v.ValorPis);
  add(tcDe2, "ValorCOFINS", 1, 15, v.ValorCofins);
  add(tcDe2, "ValorINSS", 1, 15, v.ValorInss);
  add(tcDe2, "ValorIR", 1, 15, v.ValorIr);
  add(tcDe2, "ValorCSLL", 1, 15, v.ValorCsll);
  add(tcDe4, "AliquotaPIS", 1, 6, v.AliquotaPis);
  add(tcDe4, "AliquotaCOFINS", 1, 6, v.AliquotaCofins);
  add(tcDe4, "AliquotaINSS", 1, 6, v.AliquotaInss);
  add(tcDe4, "AliquotaIR", 1, 6, v.AliquotaIr);
  add(tcDe4, "AliquotaCSLL", 1, 6, v.AliquotaCsll);
  // This text comes from OutrasInformacoes; the service's own description goes into "Itens".
  // Breaks are replaced before the element is made, so the limit of 1500 applies to the text with
  // the provider's marks in it.
  add(tcStr, "DescricaoRPS", 1, 1500, ComQuebraDoProvedor(f.OutrasInformacoes));
  const TTelefone telPrestador = SepararTelefone(p.Contato.Telefone);
  add(tcStr, "DDDPrestador", 0, 3, telPrestador.DDD);
  add(tcStr, "TelefonePrestador", 0, 8, telPrestador.Numero);
  const TTelefone telTomador = SepararTelefone(t.Contato.Telefone);
  add(tcStr, "DDDTomador", 0, 3, telTomador.DDD);
  add(tcStr, "TelefoneTomador", 0, 8, telTomador.Numero);
  // The reason is required of a cancelled RPS only.
  if (f.StatusRps == srCancelado)
    add(tcStr, "MotCancelamento", 1, 80, f.MotivoCancelamento);
  else
    add(tcStr, "MotCancelamento", 0, 80, f.MotivoCancelamento, kPreenchido);
  add(tcStr, "CPFCNPJIntermediario", 0, 14, OnlyNumber(f.Intermediario.Identificacao.CpfCnpj), kPreenchido);

  // Built before the digest because its amounts are read from these nodes, although they are
  // appended last.
  std::unique_ptr<TVexaXmlNode> deducoes = GerarDeducoes();
  std::unique_ptr<TVexaXmlNode> itens = GerarListaServicos();
  // The amounts of the digest are those the document states: the items' and the
  // deductions' as written, which a reader sums again.
  FPValoresEscritos = ValoresEscritos(*FPAOwner(), deducoes.get(), itens.get());
  // Computed last but appended first. FPValoresEscritos and FPSituacao must already belong to this
  // invoice, or the digest would describe another one.
  n->AppendChild(AddNode(tcStr, kID, "Assinatura", 1, 2000, kSempre, CalcularAssinatura(TextoAssinatura())));
  // From here on the nodes are moved into the root and the local pointers are empty, so anything
  // that reads deducoes or itens has to come earlier.
  for (auto& e : elementos) n->AppendChild(std::move(e));
  n->AppendChild(std::move(deducoes));
  n->AppendChild(std::move(itens));
  // The result does not reflect the errors found: a caller must look at ListaDeErros before using
  // the document.
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSDSF::GerarDeducoes() {
  const auto& s = NFSe->Servico;
  const auto& deducoes = s.Deducao;
  if (deducoes.Count() == 0) {
    // Null means that the document has no "Deducoes" element at all, rather than an empty one.
    if (EstaZerado(s.Valores.ValorDeducoes)) return nullptr;
    // The deductions' value of an invoice without deduction items (the ABRASF way of
    // stating them) is the one deduction the document states: by value, of no kind.
    auto n = CreateElement("Deducoes");
    // A temporary item sends this value through the same GerarDeducao as real deductions. A
    // ValorDeducoes of 200 becomes one "Deducao" with "ValorDeduzir" 200, which ValoresEscritos
    // then counts for the digest.
    TDeducaoCollectionItem valor;
    valor.DeducaoPor = dpValor;
    valor.ValorDeduzir = s.Valores.ValorDeducoes;
    n->AppendChild(GerarDeducao(valor));
    return n;
  }
  auto n = CreateElement("Deducoes");
  // With 12 deductions, all 12 are written and the check after the loop adds one alert, not one
  // for each extra.
  for (int i = 0; i < deducoes.Count(); ++i) n->AppendChild(GerarDeducao(*deducoes[i]));
  if (deducoes.Count() > kMaxOcorrencias)
    wAlerta(kIDGrupo, "Deducao", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(kMaxOcorrencias));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSDSF::GerarDeducao(const TDeducaoCollectionItem& ADeducao) {
  auto n = CreateElement("Deducao");
  auto add = [&](TVexaTipoCampo Tipo, const char* Tag, int16_t Min, int16_t Max, const TVexaVariant& Valor,
                 int16_t Ocorrencias = kSempre) {
    n->AppendChild(AddNode(Tipo, kIDGrupo, Tag, Min, Max, Ocorrencias, Valor));
  };
  add(tcStr, "DeducaoPor", 1, 20, FPAOwner()->DeducaoPorToStr(ADeducao.DeducaoPor));
  // The longest kind of the schema's table, "Servicos de Veiculacao e Divulgacao", has 35.
  add(tcStr, "TipoDeducao", 0, 35, TipoDeducaoToStr(ADeducao.TipoDeducao));
  add(tcStr, "CPFCNPJReferencia", 0, 14, OnlyNumber(ADeducao.CpfCnpjReferencia), kPreenchido);
  add(tcStr, "NumeroNFReferencia", 0, 10, ADeducao.NumeroNFReferencia, kPreenchido);
  add(tcDe2, "ValorTotalReferencia", 0, 18, ADeducao.ValorTotalReferencia, kPreenchido);
  // The percentage and the value are both written whatever the deduction's kind; "DeducaoPor"
  // tells which of them counts. ValoresEscritos follows the same rule.
  add(tcDe2, "PercentualDeduzir", 0, 18, ADeducao.PercentualDeduzir);
  add(tcDe2, "ValorDeduzir", 0, 18, ADeducao.ValorDeduzir);
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSDSF::GerarListaServicos() {
  auto n = CreateElement("Itens");
  const auto& s = NFSe->Servico;
  const auto& itens = s.ItemServico;
  if (itens.Count() == 0) {
    // The lot schema requires at least one item: the service itself, as the reader will
    // read it back (an item of quantity 1 whose total is the service value).
    TItemServicoCollectionItem servico;
    // The total is set explicitly because GerarItem does not multiply quantity by unit value, and
    // the digest's services amount is summed from "ValorTotal".
    servico.Descricao = s.Discriminacao;
    servico.Quantidade = 1;
    servico.ValorUnitario = s.Valores.ValorServicos;
    servico.ValorTotal = s.Valores.ValorServicos;
    n->AppendChild(GerarItem(servico));
  }
  // Does nothing when the single item above was made up, since the collection is then empty.
  for (int i = 0; i < itens.Count(); ++i) n->AppendChild(GerarItem(*itens[i]));
  if (itens.Count() > kMaxOcorrencias)
    wAlerta(kIDGrupo, "Item", "", std::string(ERR_MSG_MAIOR_MAXIMO) + std::to_string(kMaxOcorrencias));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_ISSDSF::GerarItem(const TItemServicoCollectionItem& AItem) {
  auto n = CreateElement("Item");
  // The lot schema of the layout (tpDiscriminacao) takes up to 250 characters.
  n->AppendChild(
      AddNode(tcStr, kIDGrupo, "DiscriminacaoServico", 1, 250, kSempre, ComQuebraDoProvedor(AItem.Descricao)));
  n->AppendChild(AddNode(tcDe4, kIDGrupo, "Quantidade", 1, 15, kSempre, AItem.Quantidade));
  n->AppendChild(AddNode(tcDe4, kIDGrupo, "ValorUnitario", 1, 20, kSempre, AItem.ValorUnitario));
  // Written as the invoice gives it, not recalculated: 3 units at 0.3333 may state a total of
  // 1.00, and it is 1.00 that enters the digest. Quantity and unit value carry four decimals, the
  // total two.
  n->AppendChild(AddNode(tcDe2, kIDGrupo, "ValorTotal", 1, 18, kSempre, AItem.ValorTotal));
  n->AppendChild(AddNode(tcStr, kIDGrupo, "Tributavel", 1, 1, kPreenchido, TributavelToStr(AItem.Tributavel)));
  return n;
}

}  // namespace vexa
