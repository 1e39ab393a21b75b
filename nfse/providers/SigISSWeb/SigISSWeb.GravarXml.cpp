/*
 * Writes one invoice as a flat "notafiscal" document in which every field is a direct child of the
 * root. GerarXml resets the document, creates the root and passes it to up to three block methods,
 * which append to that same node, so the order of the calls is the order of the elements. Texts go
 * through Texto and amounts through a local helper, both ending in AddNode. The small functions at
 * the top turn country and ISS situation into the letters and flags of the layout.
 */
#include "SigISSWeb.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Occurrence argument of AddNode. Amounts and the issue date pass kSempre; the recipient's
// telephone is the one field here that passes kPreenchido.
constexpr int16_t kSempre = 1;
constexpr int16_t kPreenchido = 0;
constexpr const char* kID = "";
// Apart from 0, the one country code treated as domestic; any other value marks the place as
// abroad.
constexpr int kBrasil = 1058;
constexpr const char* kUFExterior = "EX";

// "0" in Brazil, "1" abroad. A place without country code (0) is in Brazil: an invoice
// that names no country is not declared as a service abroad.
const char* Exterior(int ACodigoPais) { return ACodigoPais == kBrasil || ACodigoPais == 0 ? "0" : "1"; }

// The place of the service: by its country; without one, abroad when its address is
// marked abroad (UF "EX"), as an RPS of this layout read back keeps it.
const char* ExteriorServico(const TDadosServico& AServico) {
  // The UF is consulted only when there is no country code: code 0 with "EX" gives "1", while code
  // 1058 with "EX" still gives "0".
  if (AServico.CodigoPais == 0 && AServico.Endereco.UF == kUFExterior) return "1";
  return Exterior(AServico.CodigoPais);
}

// Situations without a case of their own, including ordinary ISS that is not withheld, fall to
// "N".
const char* IssRetido(TnfseSituacaoTributaria AIssRetido) {
  switch (AIssRetido) {
    case stRetencao: return "S";
    case stRetidoForaMunicipio: return "F";
    case stDevidoForaMunicipioNaoRetido: return "D";
    default: return "N";
  }
}

}  // namespace

// Creates the element and appends it at once, so moving a call moves the element in the document.
void TNFSeW_SigISSWeb::Texto(TVexaXmlNode& ANo, const char* ATag, int16_t AMin, int16_t AMax,
                             const std::string& AValor, int16_t AOcorrencia) {
  ANo.AppendChild(AddNode(tcStr, kID, ATag, AMin, AMax, AOcorrencia, AValor));
}

void TNFSeW_SigISSWeb::Configuracao() {
  TNFSeWClass::Configuracao();
  // Set after the base configuration so that the base cannot overwrite it; 1234.5 is then written
  // with a comma.
  Opcoes().DecimalChar = ',';
}

// Alerts and document are cleared at the start, so one writer can generate repeatedly without
// leftovers. The null check comes first because everything after it dereferences NFSe.
bool TNFSeW_SigISSWeb::GerarXml() {
  if (!NFSe) throw EVexaNFSeException("TNFSeW_SigISSWeb.GerarXml: NFSe não informada");
  Configuracao();
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* raiz = Document().SetRootElement(CreateElement("notafiscal"));
  GerarNotaFiscal(*raiz);
  // The street alone decides whether the construction block exists, and the CPF/CNPJ alone decides
  // for the intermediary; their other fields have no influence.
  if (!NFSe->ConstrucaoCivil.Endereco.Endereco.empty()) GerarConstrucaoCivil(*raiz);
  if (!NFSe->Intermediario.Identificacao.CpfCnpj.empty()) GerarIntermediario(*raiz);
  return true;
}

void TNFSeW_SigISSWeb::GerarNotaFiscal(TVexaXmlNode& n) {
  const TNFSe& f = *NFSe;
  const auto& t = f.Tomador;
  const auto& id = t.IdentificacaoTomador;
  const auto& s = f.Servico;
  const auto& v = s.Valores;
  // A foreign tax number marks the recipient as abroad and takes the place of the CPF/CNPJ, even
  // when both are filled.
  const bool exterior = !id.Nif.empty();
  auto dec = [&](const char* tag, double valor) { n.AppendChild(AddNode(tcDe2, kID, tag, 1, 15, kSempre, valor)); };

  Texto(n, "cnpj_cpf_prestador", 11, 14, f.Prestador.IdentificacaoPrestador.CpfCnpj);
  Texto(n, "exterior_dest", 1, 1, exterior ? "1" : "0");
  Texto(n, "cnpj_cpf_destinatario", 11, 14, exterior ? id.Nif : id.CpfCnpj);
  // The kind the document states: a CPF is a person's whatever Tipo says.
  Texto(n, "pessoa_destinatario", 1, 1, id.PessoaFisica() ? "F" : "J");
  Texto(n, "ie_destinatario", 1, 16, id.InscricaoEstadual);
  Texto(n, "im_destinatario", 1, 16, id.InscricaoMunicipal);
  Texto(n, "razao_social_destinatario", 1, 60, t.RazaoSocial);
  Texto(n, "endereco_destinatario", 1, 60, t.Endereco.Endereco);
  Texto(n, "numero_ende_destinatario", 1, 10, t.Endereco.Numero);
  Texto(n, "complemento_ende_destinatario", 1, 60, t.Endereco.Complemento);
  Texto(n, "bairro_destinatario", 1, 60, t.Endereco.Bairro);
  Texto(n, "cep_destinatario", 1, 8, t.Endereco.CEP);
  Texto(n, "cidade_destinatario", 1, 60, t.Endereco.xMunicipio);
  Texto(n, "uf_destinatario", 2, 2, t.Endereco.UF);
  Texto(n, "pais_destinatario", 1, 60, t.Endereco.xPais);
  Texto(n, "fone_destinatario", 1, 10, t.Contato.Telefone, kPreenchido);
  Texto(n, "email_destinatario", 1, 100, t.Contato.Email);
  dec("valor_nf", v.ValorServicos);
  dec("deducao", v.ValorDeducoes);
  // With ISS withheld the value is computed: services of 1000 less deductions of 100 give 900. In
  // the other situations, including "F" and "D", the invoice's own net value is written.
  dec("valor_servico", v.IssRetido == stRetencao ? v.ValorServicos - v.ValorDeducoes : v.ValorLiquidoNfse);
  n.AppendChild(AddNode(tcDatVcto, kID, "data_emissao", 10, 10, kSempre, f.DataEmissao));
  Texto(n, "forma_de_pagamento", 1, 100, s.xFormaPagamento);
  // Every line break, and the line-break text of the options, becomes the provider's.
  Texto(n, "descricao", 1, 100, TrocarQuebraDeLinha(ChangeLineBreak(s.Discriminacao, Opcoes().QuebraLinha)));
  // The service item is put into the configured format first, since the limit of 5 applies to the
  // formatted text.
  Texto(n, "id_codigo_servico", 1, 5, FormatarItemServico(s.ItemListaServico, FormatoItemListaServico));
  // A constant: this document issues an invoice and does not report a cancellation.
  Texto(n, "cancelada", 1, 1, "N");
  Texto(n, "iss_retido", 1, 1, IssRetido(v.IssRetido));
  dec("aliq_iss", v.Aliquota);
  dec("valor_iss", v.ValorIss);
  // One row per federal tax, in output order. A new tax needs just a row with its three element
  // names, rate and amount.
  const struct {
    const char *bc, *aliq, *valor;
    double aliquota, montante;
  } federais[] = {
      {"bc_pis", "aliq_pis", "valor_pis", v.AliquotaPis, v.ValorPis},
      {"bc_cofins", "aliq_cofins", "valor_cofins", v.AliquotaCofins, v.ValorCofins},
      {"bc_csll", "aliq_csll", "valor_csll", v.AliquotaCsll, v.ValorCsll},
      {"bc_irrf", "aliq_irrf", "valor_irrf", v.AliquotaIr, v.ValorIr},
      {"bc_inss", "aliq_inss", "valor_inss", v.AliquotaInss, v.ValorInss},
  };
  for (const auto& r : federais) {
    // All five taxes share the invoice's calculation base, which is passed even when the rate and
    // amount are zero.
    dec(r.bc, v.BaseCalculo);
    dec(r.aliq, r.aliquota);
    dec(r.valor, r.montante);
  }
  Texto(n, "sistema_gerador", 1, 60, f.verAplic);
  Texto(n, "serie_rps", 1, 10, f.IdentificacaoRps.Serie);
  Texto(n, "rps", 1, 10, f.IdentificacaoRps.Numero);
  Texto(n, "codigo_nbs", 1, 12, s.CodigoNBS);
  Texto(n, "exterior_prestacao_servico", 1, 1, ExteriorServico(s));
  Texto(n, "pais_local_prest", 1, 60, s.xPais);
  Texto(n, "cidade_local_prest", 1, 60, s.MunicipioPrestacaoServico);
  Texto(n, "uf_local_prest", 2, 2, s.UFPrestacao);
}

void TNFSeW_SigISSWeb::GerarConstrucaoCivil(TVexaXmlNode& n) {
  const auto& c = NFSe->ConstrucaoCivil;
  Texto(n, "cep_obra", 9, 9, c.Endereco.CEP);
  Texto(n, "cidade_obra", 1, 60, c.Endereco.xMunicipio);
  Texto(n, "uf_obra", 2, 2, c.Endereco.UF);
  Texto(n, "bairro_obra", 1, 60, c.Endereco.Bairro);
  Texto(n, "logradouro_obra", 1, 60, c.Endereco.Endereco);
  Texto(n, "logradouro_numero_obra", 1, 10, c.Endereco.Numero);
  Texto(n, "insc_imobiliaria_fiscal_obra", 1, 60, c.Art);
  Texto(n, "cno_obra", 1, 60, c.CodigoObra);
  // Judged by the country code alone; unlike the place of service, a UF of "EX" is not considered.
  Texto(n, "exterior_obra", 1, 1, Exterior(c.Endereco.CodigoPais));
  Texto(n, "cidade_exterior_obra", 1, 60, "");
  Texto(n, "estado_regiao_exterior_obra", 1, 60, "");
}

void TNFSeW_SigISSWeb::GerarIntermediario(TVexaXmlNode& n) {
  const auto& i = NFSe->Intermediario;
  Texto(n, "cnpj_cpf_intermediario", 1, 14, i.Identificacao.CpfCnpj);
  // The kind follows from the length, so the number must hold digits only: 14 characters give "J",
  // while a punctuated CNPJ has 18 and would give "F".
  Texto(n, "pessoa_intermediario", 1, 1, i.Identificacao.CpfCnpj.size() == 14 ? "J" : "F");
  Texto(n, "exterior_intermediario", 1, 1, Exterior(i.Endereco.CodigoPais));
  Texto(n, "ie_intermediario", 1, 14, i.Identificacao.InscricaoEstadual);
  Texto(n, "im_intermediario", 1, 14, i.Identificacao.InscricaoMunicipal);
  Texto(n, "razao_social_intermediario", 1, 60, i.RazaoSocial);
  Texto(n, "endereco_intermediario", 1, 60, i.Endereco.Endereco);
  Texto(n, "numero_ende_intermediario", 1, 60, i.Endereco.Numero);
  Texto(n, "complemento_ende_intermediario", 1, 60, i.Endereco.Complemento);
  Texto(n, "bairro_intermediario", 1, 60, i.Endereco.Bairro);
  Texto(n, "cep_intermediario", 1, 60, i.Endereco.CEP);
  Texto(n, "cidade_intermediario", 1, 60, i.Endereco.xMunicipio);
  Texto(n, "uf_intermediario", 2, 2, i.Endereco.UF);
  Texto(n, "pais_intermediario", 1, 60, i.Endereco.xPais);
  Texto(n, "fone_intermediario", 1, 60, i.Contato.Telefone);
  Texto(n, "email_intermediario", 1, 60, i.Contato.Email);
}

}  // namespace vexa
